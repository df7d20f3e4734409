#pragma once
// Program-wide values of the till program: connection and login state, the
// current operator, the pass phrases in force, texts that one window leaves
// for another, the card reader's state and the flags that tell a shared
// window which window opened it. Texts start empty, flags false, numbers 0.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace kv { class SingleInstanceGuard; }

namespace share {

// The product title: the application title and the main window's name in
// the exit question.
inline const QString kProductTitle = QStringLiteral("会员管理系统");

// --- connection and login -------------------------------------------------
extern QString LoginOperator;      // operator at work (operator.czy)
extern bool LoginOk;               // an operator has logged in
extern bool ReturnFromLock;        // main window shown again by the lock screen
extern QString ServerName;         // server computer name or IP
extern QString ConnectStage;       // "1": this computer is the server computer, else "0"
extern bool SocketConnected;       // the socket has connected to the server
extern bool ConnectTestOk;         // the last connection reached the server's echo and the database
extern QString ConnectParams;      // the echo's parameter part ("Client_Name=...")
extern bool ServerEnded;           // the server has stopped this till
extern QByteArray OperatorPassPhrase; // key source of the operator-password cipher
extern QByteArray UrlPassPhrase;      // key source of the stored web address
extern QString LunarToday;         // today's lunar date "year-month-day"
extern kv::SingleInstanceGuard *InstanceMutex; // the single-instance guard of this run

// --- texts one window leaves for another ----------------------------------
extern QString SearchSql;
extern QString HistoryKey;
extern QString StockInSlipNo;
extern QString ReturnSlipNo;
extern QString ReturnSupplier;
extern QString OldCategoryName;
extern QString ExchangeId;

// --- card reader ----------------------------------------------------------
extern int CardReaderHandle;       // > 0: reader open
extern quint32 CardSerialNumber;   // serial number of the last card read
extern qint16 CardReaderStatus;    // result of the last status or read call (0 success)
extern unsigned char CardStatusBuffer[38];

// --- opening context of shared windows ------------------------------------
// top-up window
extern bool TopUpFromCountCardSale, TopUpFromSale, TopUpFromMenu, TopUpFromMainPanel, TopUpFromMemberList;
// member picker
extern bool PickMemberForExchange, PickMemberForStatus, PickMemberForCardChange, PickMemberForTopUp,
    PickMemberForTransfer, PickMemberForTransferTarget;
// card state window
extern bool StatusSetFromMenu, StatusSetFromMemberList, StatusSetFromMainPopup;
// card change window
extern bool CardChangeFromMenu, CardChangeFromMemberList, CardChangeFromMainPopup;
// card types window (all false: plain browsing)
extern bool SelectDiscountCardType, SelectStoredCardType, SelectCountCardType;
// member add and edit
extern bool MemberAddMode, MemberEditFromMain;
// loss window: true report loss, false cancel loss
extern bool LossReportMode;
// card password dialog: true before a member return, false before a count-card use
extern bool CardPassForReturn;
extern bool ExchangeFromMainPanel;
extern bool ExchangeHistoryOfMember;
extern bool TopUpHistoryOfMember;
extern bool MemberSearchFromList;
extern bool SupplierBillFromMenu;
extern bool SupplierBillItemized;
extern bool StockInLineEditFromSlip, ReturnLineEditFromSlip, ExchangeLineEditFromSlip;
extern bool RefundFromReturnSlips;
extern bool PaymentFromPayables;
extern bool UnitAddMode, CategoryAddMode, GoodsAddMode, SpecAddMode;
extern bool GiftAddMode, AmountPointsAddMode, CountPointsAddMode;
extern bool IncomeTypeAddMode;
extern bool SupplierAddMode;
extern bool OccupationAddMode, IdTypeAddMode, InterestAddMode;
extern bool DiscountCardAddMode, StoredCardAddMode, CountCardAddMode;

// Sets every opener flag above back to false (a command whose window did
// not open leaves no flag behind).
void clearOpenerFlags();

// --- ending the program ---------------------------------------------------
// True once the program has been told to end. From then on every modal
// window closes at once (the event loops are told to quit) and start-up
// goes no further.
extern bool ProgramEnding;
extern int ProgramExitCode;
// Tells the program to end with `code`: sets ProgramEnding and quits every
// running event loop (the main loop, and the loop of any modal window).
void endProgram(int code = 0);
// Tests: forgets an ended program so that the next case can run modal
// windows and event loops again.
void resetProgramEnd();

} // namespace share
