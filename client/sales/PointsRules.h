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
// dialogs, through saveRule() and deleteRule(), which serialise the
// uniqueness and single-rule-in-force checks between tills.
#include "common/Money.h"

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
Money pointsForUses(Money uses, Money perUse);

// --- writing (the rule windows) -----------------------------------------------
struct RuleSave {
    RuleFamily family = RuleFamily::Amount;
    bool adding = true;
    int id = 0;             // the edited row
    Money value;            // the rule's value (whole number for use rules)
    bool makeDefault = false;
};
enum class RuleSaveStatus { Saved, Duplicate, SecondDefault, Gone, Failed };
// Adds or edits a rule in one transaction: refuses a value another row
// holds (on edit only when the value changed) and a second rule in force.
// Gone: the edited rule was deleted (at another till); nothing written.
RuleSaveStatus saveRule(const QSqlDatabase &db, const RuleSave &save, QString *error = nullptr);

enum class RuleDeleteStatus { Deleted, LastRule, Gone, Failed };
// Deletes the rule `id`, never the table's last rule; Gone when it was
// deleted at another till since the list was read.
RuleDeleteStatus deleteRule(const QSqlDatabase &db, RuleFamily family, int id, QString *error = nullptr);

} // namespace kv::sales
