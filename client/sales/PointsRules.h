#pragma once
// The points rules: by amount (jfmoney: every X yuan earns one point) and by
// count-card use (jfcs: every use earns X points). Each table holds a list
// of rules in id order, at most one of them in force (isselect = 1).
//
// Readers (checkout, top-up, count-card use, member return, bill editor):
//     kv::sales::fillRuleBox(Edtxfjetojf, db, RuleFamily::Amount, kv::sales::kNoPointsText);
// fills an editable combo box with the rules, then the extra item, and
// shows the rule in force (else the first item). Points are computed with
// kv::sales::pointsFor(amount, *parseRatio(box->currentText())) (SalesCommon.h)
// or pointsForUses().
//
// Writers: the two list windows Tfrmxfjf_set / Tfrmjfcs_set and their
// dialogs, through saveRule() and deleteRule(), write units which
// serialise the uniqueness and single-rule-in-force checks between tills.
#include "common/Money.h"
#include "common/WriteUnit.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QComboBox;

namespace kv::sales {

enum class RuleFamily { Amount, Count };

struct RuleList {
    QStringList values; // id order, shortest decimal text
    int inForce = -1;   // index of the rule with isselect = 1, -1 when none
};
// Reads a family's rules. False with *error on a failed read.
bool readRules(const QSqlDatabase &db, RuleFamily family, RuleList *rules, QString *error = nullptr);

// Fills `box` with the rules, then `extraItem` when not empty ("不积分",
// "不扣积分"). With `preselect` the box shows the rule in force, else the
// first item; without it the text is left empty. False with *error.
bool fillRuleBox(QComboBox *box, const QSqlDatabase &db, RuleFamily family, const QString &extraItem,
                 bool preselect = true, QString *error = nullptr);

// Points earned by `uses` count-card uses at `perUse` points each (rounded once).
std::optional<Money> pointsForUses(Money uses, Money perUse);

// --- writing (the rule windows) -----------------------------------------------

// The statement of a family's list window (every column, by id).
QString ruleListSql(RuleFamily family);

// What a rule write did not do, naming it first when it failed.
inline const QString kRuleNotSavedText = QStringLiteral("积分标准没有保存。");
inline const QString kRuleNotDeletedText = QStringLiteral("积分标准没有删除。");
// The refusals of the rule windows.
inline const QString kSecondRuleInForceText = QStringLiteral("默认的积分标准只能有一个！");
inline const QString kKeepOneRuleText = QStringLiteral("至少要保留一个积分标准！");
inline const QString kNoRuleToDeleteText = QStringLiteral("表格内没有要删除的数据！");
// A value another rule of the family holds: on an add, on an edit.
QString duplicateRuleText(RuleFamily family, bool adding);
// Nothing to edit (the edited rule is gone).
QString noRuleToEditText(RuleFamily family);
// Object name of the dialog's value box (the focus of a duplicate).
inline const QString kFocusRuleValue = QStringLiteral("Edtjf");

struct RuleSave {
    RuleFamily family = RuleFamily::Amount;
    bool adding = true;
    int id = 0;             // the edited row
    Money value;            // the rule's value (whole number for use rules)
    bool makeDefault = false;
};
// Adds or edits a rule in one write unit: refuses a value another row
// holds (on edit only when the value changed: duplicateRuleText) and a
// second rule in force (kSecondRuleInForceText); an edited rule deleted at
// another till meanwhile is refused with noRuleToEditText and nothing is
// written.
kv::db::Outcome saveRule(const QSqlDatabase &db, const RuleSave &save);

// Deletes the rule `id` in one write unit, never the table's last rule
// (kKeepOneRuleText); refused with kNoRuleToDeleteText when it was deleted
// at another till since the list was read.
kv::db::Outcome deleteRule(const QSqlDatabase &db, RuleFamily family, int id);

} // namespace kv::sales
