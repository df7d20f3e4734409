#pragma once
// Finding members from the main window, without a window: the consumption
// view's lookup (whole card number, whole pinyin initials, part of the
// name), the lookup window's list, the member view's search, the texts of
// the member labels, the bill and line lists, and the red-row rules.
//
// What the operator types reaches SQL only as bound values; in the "part of
// the name" patterns the operator's own % and _ match themselves.
#include "client/core/MemberLookup.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace kv::lookup {

// --- consumption view lookup ---------------------------------------------
// The members whose card number or pinyin initials equal the text, or whose
// name contains it: the ids from the card-number index, the initials index
// and a scan of a name index (only the names holding other than common
// Chinese characters when the text holds such a character), united; then
// the rows by id.
//
// All columns of hyxx for those members; oldest first.
QString lookupSql(const QString &text);
QVariantList lookupBinds(const QString &text);
// The same rows by the plain condition (one scan of the table), for a
// database without the name index.
QString plainLookupSql();
// True when `text` holds a character outside the common Chinese ones
// (U+4E00 to U+9FA5): every name containing it is in hyxx.hyxm_other.
bool hasOtherCharacters(const QString &text);

enum class LookupKind { EmptyText, NotFound, Several, One, Failed };
struct LookupResult {
    LookupKind kind = LookupKind::EmptyText;
    QString text;         // the trimmed text
    QSqlRecord member;    // the row found (One)
    int count = 0;        // rows found
    QString error;        // Failed
};
// The lookup of Enter in the search box: the text trimmed, empty text
// queries nothing.
LookupResult findMember(const QSqlDatabase &db, const QString &typed);

inline const QString kEnterMemberText = QStringLiteral("请输入会员卡号/姓名/拼音简码！");
inline const QString kNoMemberText = QStringLiteral("没有符合该条件的会员资料！请检查。");
inline const QString kLookupExpiredText = QStringLiteral("该会员已过期，不能再消费！");
inline const QString kLookupUnusableText = QStringLiteral("该会员卡不可用，不能消费！");

// --- lookup window list ----------------------------------------------------
// The columns of the lookup window's list, in order.
QStringList pickListColumns();
// Members whose card number or pinyin initials equal the text or whose name
// contains it (`filtered`, found as by lookupSql), or every member; oldest first.
QString pickListSql(bool filtered, const QString &text = QString());
QVariantList pickListBinds(const QString &text);

// --- member view -------------------------------------------------------------
// The member list of the member view with the rows whose card number,
// pinyin initials or name contain the text (all three partial); every
// member for an empty text.
QString memberSearchSql(const QString &text);
QVariantList memberSearchBinds(const QString &text);

// --- member labels -------------------------------------------------------------
// The texts of the consumption view's nineteen member labels, and the photo.
struct MemberLabels {
    QString hykh, hyxm, zkk, czk, jck, hyzt;
    QString knye, ljxfje, ljxfcs, hyjf, kycs, dqrq;
    QString hyzy, hysr, zjlx, zjhm, lxdh, bkrq, bz;
    QByteArray photo;     // JPEG bytes; empty when the member has none
};
// The labels of a whole hyxx row (fields missing from the record give empty
// texts and zeros).
MemberLabels labelsOf(const QSqlRecord &member);
// Reads the member's row by card number; false (labels of empty texts and
// zeros) when there is no such member.
bool readMemberLabels(const QSqlDatabase &db, const QString &hykh, MemberLabels *labels,
                      QString *error = nullptr);

// The lookup's expiry: today is later than the expiry date (the day after
// it on).
bool expiredAfterDay(const QString &dqrqLabel, const QDate &today = QDate::currentDate());
// A member row drawn red: state other than "可用", or expired from the day.
bool memberRowRed(const QString &hyzt, const QVariant &dqrq,
                  const QDateTime &now = QDateTime::currentDateTime());
// A bill drawn red: its amount is below zero (a return).
bool billRowRed(const QVariant &xfje);

// --- bills ----------------------------------------------------------------
// Every column of xfxx for one card number, newest first.
QString billsSql();
// Every column of xfsp and the category name for one bill.
QString linesSql();

} // namespace kv::lookup
