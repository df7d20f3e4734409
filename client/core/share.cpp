/*
 * Holds the state shared across the program and the way the program is ended. The data module
 * fills the connection values as it connects, while the boolean opener and mode flags can be reset
 * together by clearOpenerFlags(). endProgram() stops the running event loops and leaves
 * ProgramEnding set, which TDM tests before it waits or reopens its settings window after a
 * failure; resetProgramEnd() undoes that.
 */
#include "client/core/share.h"

#include <QCoreApplication>
#include <QTimer>

namespace share {

QString LoginOperator;
bool LoginOk = false;
bool ReturnFromLock = false;
QString ServerName;
QString ConnectStage;
// Connected does not yet mean usable: SocketConnected turns true when the socket connects,
// ConnectTestOk after the echo has opened the shop database. A failed or abandoned attempt leaves
// ConnectTestOk false.
bool SocketConnected = false;
bool ConnectTestOk = false;
// Taken from the accepted echo; connectDatabase() reads the stage and host from it.
QString ConnectParams;
bool ServerEnded = false;
QByteArray OperatorPassPhrase;
QByteArray UrlPassPhrase;
QString LunarToday;
kv::SingleInstanceGuard *InstanceMutex = nullptr;

QString SearchSql;
QString HistoryKey;
QString StockInSlipNo;
QString ReturnSlipNo;
QString ReturnSupplier;
QString OldCategoryName;
QString ExchangeId;

int CardReaderHandle = 0;
quint32 CardSerialNumber = 0;
qint16 CardReaderStatus = 0;
unsigned char CardStatusBuffer[38] = {};

// Each flag from here down to the card add modes is also listed in clearOpenerFlags(); a new one
// must be added there or it will outlive the reset.
bool TopUpFromCountCardSale = false, TopUpFromSale = false, TopUpFromMenu = false,
     TopUpFromMainPanel = false, TopUpFromMemberList = false;
bool PickMemberForExchange = false, PickMemberForStatus = false, PickMemberForCardChange = false,
     PickMemberForTopUp = false, PickMemberForTransfer = false, PickMemberForTransferTarget = false;
bool StatusSetFromMenu = false, StatusSetFromMemberList = false, StatusSetFromMainPopup = false;
bool CardChangeFromMenu = false, CardChangeFromMemberList = false, CardChangeFromMainPopup = false;
bool SelectDiscountCardType = false, SelectStoredCardType = false, SelectCountCardType = false;
bool MemberAddMode = false, MemberEditFromMain = false;
bool LossReportMode = false;
bool CardPassForReturn = false;
bool ExchangeFromMainPanel = false;
bool ExchangeHistoryOfMember = false;
bool TopUpHistoryOfMember = false;
bool MemberSearchFromList = false;
bool SupplierBillFromMenu = false;
bool SupplierBillItemized = false;
bool StockInLineEditFromSlip = false, ReturnLineEditFromSlip = false, ExchangeLineEditFromSlip = false;
bool RefundFromReturnSlips = false;
bool PaymentFromPayables = false;
bool UnitAddMode = false, CategoryAddMode = false, GoodsAddMode = false, SpecAddMode = false;
bool GiftAddMode = false, AmountPointsAddMode = false, CountPointsAddMode = false;
bool IncomeTypeAddMode = false;
bool SupplierAddMode = false;
bool OccupationAddMode = false, IdTypeAddMode = false, InterestAddMode = false;
bool DiscountCardAddMode = false, StoredCardAddMode = false, CountCardAddMode = false;

void clearOpenerFlags()
{
    // Looping over addresses resets the variables themselves. Search texts, slip numbers and the
    // other strings are left as they are.
    for (bool *f : {&TopUpFromCountCardSale, &TopUpFromSale, &TopUpFromMenu, &TopUpFromMainPanel,
                    &TopUpFromMemberList, &PickMemberForExchange, &PickMemberForStatus,
                    &PickMemberForCardChange, &PickMemberForTopUp, &PickMemberForTransfer,
                    &PickMemberForTransferTarget, &StatusSetFromMenu, &StatusSetFromMemberList,
                    &StatusSetFromMainPopup, &CardChangeFromMenu, &CardChangeFromMemberList,
                    &CardChangeFromMainPopup, &SelectDiscountCardType, &SelectStoredCardType,
                    &SelectCountCardType, &MemberAddMode, &MemberEditFromMain, &LossReportMode,
                    &CardPassForReturn, &ExchangeFromMainPanel, &ExchangeHistoryOfMember,
                    &TopUpHistoryOfMember, &MemberSearchFromList, &SupplierBillFromMenu,
                    &SupplierBillItemized, &StockInLineEditFromSlip, &ReturnLineEditFromSlip,
                    &ExchangeLineEditFromSlip, &RefundFromReturnSlips, &PaymentFromPayables,
                    &UnitAddMode, &CategoryAddMode, &GoodsAddMode, &SpecAddMode, &GiftAddMode,
                    &AmountPointsAddMode, &CountPointsAddMode, &IncomeTypeAddMode, &SupplierAddMode,
                    &OccupationAddMode, &IdTypeAddMode, &InterestAddMode, &DiscountCardAddMode,
                    &StoredCardAddMode, &CountCardAddMode})
        *f = false;
}

bool ProgramEnding = false;
int ProgramExitCode = 0;

void endProgram(int code)
{
    // The first code wins: endProgram(2) followed by endProgram(0) still exits with 2. The
    // function returns to its caller, which must stop its own work.
    if (!ProgramEnding)
        ProgramExitCode = code;
    ProgramEnding = true;
    // Quits the running loops and keeps any loop started later from
    // waiting (a modal window opened after this closes at once).
    QCoreApplication::exit(ProgramExitCode);
}

void resetProgramEnd()
{
    // Call this while no application loop is running, since QCoreApplication::exec() cannot be
    // nested. Without an application object just the two variables are reset.
    if (ProgramEnding && QCoreApplication::instance()) {
        // QCoreApplication::exec() clears the "quit now" state of the
        // thread when it returns.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
    // Cleared after the loop, so events handled inside it still see the program as ending.
    ProgramEnding = false;
    ProgramExitCode = 0;
}

} // namespace share
