#pragma once
// Member records without a window: the checks of a member save in their
// order, adding and editing a member (one transaction each, with the card
// fee record and the card-number carry-over), the automatic card number,
// the birthday text, photos, and deleting a member.
#include "client/members/MemberCommon.h"
#include "common/Money.h"

#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QSqlDatabase>
#include <QString>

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
    // (the stored password is kept as it is).
    bool passwordUnchanged = false;
    QString hyxb, birthType, month, day;
    QString hyzy, mobile, zjlx, zjhm, xqah, email, lxdz, bz, jsr;
    bool zdsj = false;        // the upgrade box is visible and ticked
    QByteArray photoJpeg;     // the JPEG to store; empty: no photo
    QString cardFee;          // add only
};

// The member being edited, as the window loaded it.
struct EditedMember {
    qint64 id = 0;
    QString hykh;             // the old card number
    Money hyjf, knye, sycs;   // the values shown when the window opened
    QString hyzt;             // the state shown when the window opened (null: unknown)
};

// The ordered checks of a save (texts trimmed first); the card-level checks
// read the level tables. The first failing check, or nullopt. A failed read
// is no refusal: the checks stop there with nullopt and *dbError set, which
// the caller must test (without dbError a failed read refuses the level).
std::optional<Refusal> checkMemberInput(const QSqlDatabase &db, const MemberInput &in, QString *dbError = nullptr);

// "MM-dd" for a birthday of kind 公历 (checked against a leap year) or 农历
// (month 1..12, day 1..30); empty for an empty kind or "不管理". nullopt with
// *error when the month and day make no such date.
std::optional<QString> birthdayText(const QString &kind, const QString &month, const QString &day,
                                    QString *error = nullptr);

// Points, stored value and uses as the member row holds them.
struct MemberFigures {
    Money hyjf, knye, sycs;
};

struct SaveResult {
    bool ok = false;
    std::optional<Refusal> refusal; // a check or a duplicate card number
    QString error;                  // any other failure (nothing written)
    qint64 id = 0;                  // the member's id after the save
    // An edit refused because another till changed points, stored value or
    // uses meanwhile: the figures stored at that moment.
    std::optional<MemberFigures> stored;
};

// Test hook: runs inside the save's transaction after the card-number
// check, before the card levels are read again (locked) and the member row
// is written.
using AfterCheckHook = std::function<void()>;

// Adds a member: the checks, then in one transaction the duplicate count,
// the member row and, for a card fee above 0, the `szjl` row written by
// `operatorName`.
SaveResult addMember(const QSqlDatabase &db, const MemberInput &in, const QString &operatorName,
                     const AfterCheckHook &hook = {});
// Edits a member: the checks, then in one transaction the duplicate count
// of a changed card number, the member row and the carry-over of the card
// number. Points, stored value, uses and the card state are written only
// when they differ from what the window loaded. A figure the operator
// changed that another till has changed meanwhile (a sale, a top-up) is
// never written over: the save is refused (movedFigureText) and writes
// nothing, and the result holds the stored figures.
SaveResult editMember(const QSqlDatabase &db, const EditedMember &member, const MemberInput &in,
                      const AfterCheckHook &hook = {});

// The refusal of an edit whose points, stored value or uses (`figure`)
// another till changed to `stored` after the window was opened.
enum class MemberFigure { Points, Balance, Uses };
QString movedFigureText(MemberFigure figure, Money stored);

// Rewrites card number `oldNo` as `newNo` in chongzhi, hyjfinfo, jifen,
// sjtx, xfsp and xfxx, in that order (inside the caller's transaction).
bool carryCardNumber(const QSqlDatabase &db, const QString &oldNo, const QString &newNo,
                     QString *error = nullptr);

// The next automatic card number from baseset.hyid_length and the card
// number of the member added last; nullopt when it cannot be computed.
std::optional<QString> nextCardNumber(const QSqlDatabase &db);
// The same rule on given values (n = hyid_length, last = last card number
// or nullopt when there is no member).
std::optional<QString> nextCardNumberFrom(int n, const std::optional<QString> &last);

// Photos: a picture encoded as JPEG in memory (default quality).
QByteArray encodeJpeg(const QImage &image);
// The bytes of a picture file when it is a JPEG (stored unchanged), else the
// picture read and encoded as JPEG; empty when it cannot be read.
QByteArray photoFromFile(const QString &fileName);

// Deleting a member: refused for the walk-in customer and while the member
// holds a balance or remaining uses; the member row goes in one
// transaction, its history rows stay.
enum class DeleteOutcome { Deleted, WalkIn, HasBalance, HasUses, NotFound, Failed };
DeleteOutcome deleteMember(const QSqlDatabase &db, const QString &hykh, QString *error = nullptr);
// The message of a refused deletion (empty for Deleted).
QString deleteRefusalText(DeleteOutcome outcome);

} // namespace kv::members
