#pragma once
// Member records without a window: the checks of a member save in their
// order, adding and editing a member (one write unit each, with the card
// fee record and the card-number carry-over), the automatic card number,
// the birthday text, photos, the member and the choices the edit window
// reads, and deleting a member.
#include "client/members/MemberCommon.h"
#include "common/Money.h"
#include "common/WriteUnit.h"

#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace kv::members {

// What the member add and edit window holds, as typed (trimmed by the checks).
struct MemberInput {
    QString hykh, hyxm, pyjm, hyzt;
    QDate bkrq;
    bool hasExpiry = false; // the expiry box is ticked
    QDate dqrq;
    QString zkk, czk, jck;
    QString hyjf, knye, sycs;  // points, stored value, uses
    QString password, confirm; // the two password boxes
    // Edit only: the password boxes still hold what the window put there
    // (the stored password, or none, is kept as it is).
    bool passwordUnchanged = false;
    QString hyxb, birthType, month, day;
    QString hyzy, mobile, zjlx, zjhm, xqah, email, lxdz, bz, jsr;
    bool zdsj = false;        // the upgrade box is visible and ticked
    QByteArray photoJpeg;     // the JPEG to store; empty: no photo
    QString cardFee;          // add only
};

// The member being edited, as the window loaded it: what it showed of the
// columns that other tills change (a sale, a top-up, an upgrade, a loss,
// a card change).
struct EditedMember {
    qint64 id = 0;
    QString hykh;             // the card number shown
    // The values shown when the window opened, as stored (beyond the money
    // type included: such a value is written only once the operator
    // changed it to one the program computes with).
    kv::WideAmount hyjf, knye, sycs;
    QString hyzt;             // the state shown when the window opened (null: unknown)
    QString zkk, czk, jck;    // the card levels shown (null: unknown)
};

// The ordered checks of a save (texts trimmed first); the card-level checks
// read the level tables. The first failing check, or nullopt. A failed read
// is no refusal: the checks stop there with nullopt and *dbError set, which
// the caller must test (without dbError a failed read refuses the level).
std::optional<Refusal> checkMemberInput(const QSqlDatabase &db, const MemberInput &in, QSqlError *dbError = nullptr);

// "MM-dd" for a birthday of kind 公历 (checked against a leap year) or 农历
// (month 1..12, day 1..30); empty for an empty kind or "不管理". nullopt with
// *error when the month and day make no such date.
std::optional<QString> birthdayText(const QString &kind, const QString &month, const QString &day,
                                    QString *error = nullptr);

// What other tills change in the member row, as it holds them: points,
// stored value and uses, the card number, the state and the card levels.
struct MemberFigures {
    kv::WideAmount hyjf, knye, sycs;
    QString hykh, hyzt, zkk, czk, jck;
};

// Names what a member save that failed did not write.
inline const QString kMemberNotSavedText = QStringLiteral("会员资料没有保存。");
inline const QString kMemberGoneText = QStringLiteral("该会员资料已不存在！");

// Test hook: runs inside the save's write unit after the card-number
// check, before the card levels are read again (locked) and the member row
// is written.
using AfterCheckHook = std::function<void()>;

// Adds a member: the checks, then in one write unit the duplicate count,
// the member row and, for a card fee above 0, the `szjl` row written by
// `operatorName`. Done with the new member's id.
kv::db::Result<qint64> addMember(const QSqlDatabase &db, const MemberInput &in, const QString &operatorName,
                                 const AfterCheckHook &hook = {});
// Edits a member: the checks, then in one write unit the duplicate count
// of a changed card number, the member row and the carry-over of the card
// number. The card number, the state, the three card levels, points,
// stored value, uses and the password are written only when the operator
// changed them (they differ from what the window loaded), so that a sale,
// top-up, upgrade, loss or card change booked meanwhile at another till
// stays. One the operator changed that another till has changed meanwhile
// is never written over: the save is refused (movedFigureText) and writes
// nothing, and the refusal's value holds what the row holds now.
kv::db::Result<std::optional<MemberFigures>> editMember(const QSqlDatabase &db, const EditedMember &member,
                                                        const MemberInput &in, const AfterCheckHook &hook = {});

// The refusal of an edit whose `figure` another till changed to `stored`
// after the window was opened.
enum class MemberFigure { CardNumber, State, DiscountLevel, StoredValueLevel, CountLevel, Points, Balance, Uses };
QString movedFigureText(MemberFigure figure, const kv::WideAmount &stored);
QString movedFigureText(MemberFigure figure, const QString &stored);

// Rewrites card number `oldNo` as `newNo` in chongzhi, hyjfinfo, jifen,
// sjtx, xfsp and xfxx, in that order, inside the caller's unit.
bool carryCardNumber(kv::db::Tx &tx, const QString &oldNo, const QString &newNo);

// The next automatic card number from baseset.hyid_length and the card
// number of the member added last; nullopt when it cannot be computed.
std::optional<QString> nextCardNumber(const QSqlDatabase &db);
// The same rule on given values (n = hyid_length, last = last card number
// or nullopt when there is no member).
std::optional<QString> nextCardNumberFrom(int n, const std::optional<QString> &last);
// The shop gives new members the next card number by itself
// (baseset.is_auto_hykh).
bool autoCardNumbers(const QSqlDatabase &db);

// The member as the edit window shows it (the password never leaves the
// database: only whether there is one).
struct StoredMember {
    qint64 id = 0;
    QString hykh, hyxm, pyjm, hyzt;
    QVariant bkrq, dqrq;
    QString zkk, czk, jck;
    kv::WideAmount hyjf, knye, sycs; // as stored, beyond the money type included
    bool hasPassword = false;
    QString hyxb, hyzy, zjlx, xqah, lxdz, bz, jsr, birthType, birthday, mobile, zjhm, email;
    QByteArray photo; // the stored JPEG; empty: no photo
    bool zdsj = false;
};
// The member `hykh`: nullopt when there is none, or (with *error) when the
// read failed.
std::optional<StoredMember> readMember(const QSqlDatabase &db, const QString &hykh, QSqlError *error = nullptr);

// The choices of the edit window's lists, in id order: the card levels of
// the three kinds, occupations, document types and interests (a list that
// cannot be read is empty).
struct MemberChoices {
    QStringList zkk, czk, jck, hyzy, zjlx, xqah;
};
MemberChoices readMemberChoices(const QSqlDatabase &db);

// Photos: a picture encoded as JPEG in memory (default quality).
QByteArray encodeJpeg(const QImage &image);
// The bytes of a picture file when it is a JPEG (stored unchanged), else the
// picture read and encoded as JPEG; empty when it cannot be read.
QByteArray photoFromFile(const QString &fileName);

// Deleting a member: refused for the walk-in customer and while the member
// holds a balance or remaining uses (the texts below); the member row goes
// in one write unit, its history rows stay.
inline const QString kWalkInNotDeletedText = QStringLiteral("“无卡客户”是系统默认客户，不能删除！");
inline const QString kMemberHasBalanceText = QStringLiteral("该会员卡内还有余额，不能删除！");
inline const QString kMemberHasUsesText = QStringLiteral("该会员还有剩余次数，不能删除！");
kv::db::Outcome deleteMember(const QSqlDatabase &db, const QString &hykh);

} // namespace kv::members
