// Income and expense: the items and their rules, the bookings, and the
// records window with its delete by id.
#include "ReportsFixture.h"
#include "support/Outcomes.h"

#include "client/reports/IncomeStore.h"
#include "client/reports/QueryWindows.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace kv::reports;

namespace {

// Exercises the income and expense code at two levels: the store functions, called directly with a
// database handle, and the windows, driven through their click handlers. Results are checked in
// the tables szlx (items) and szjl (bookings), and in what the grids and footers show. The
// windows' message boxes go to rec->sink, which records their texts for texts() and supplies the
// answers to questions. Answers and the share:: globals must therefore be set before the click or
// constructor that uses them, and the sink cleared wherever earlier messages would spoil a
// comparison.
class IncomeTest : public kvtest::ReportsTest {};

TEST_F(IncomeTest, ItemsAreUniqueAndTheCardFeeItemStays)
{
    using kvtest::said;
    // said() is empty when the call succeeded and holds the refusal text otherwise, so comparing
    // with QString() means success.
    EXPECT_EQ(said(addIncomeType(db, QStringLiteral("房租"), kExpense)), QString());
    EXPECT_EQ(said(addIncomeType(db, QStringLiteral("房租"), kExpense)), kIncomeTypeTakenText);
    const qint64 rent = scalar(QStringLiteral("select id from szlx where szxm = '房租'")).toLongLong();
    EXPECT_EQ(said(modifyIncomeType(db, rent, QStringLiteral("房租"), kIncome)), QString())
        << "changing only the type needs no duplicate check";
    EXPECT_EQ(scalar(QStringLiteral("select lx from szlx where id = ?"), {rent}).toString(), kIncome);
    // Keeping its own name was accepted above, but taking the name of another row is a duplicate.
    EXPECT_EQ(said(modifyIncomeType(db, rent, kCardFeeItem, kIncome)), kIncomeTypeTakenText);
    // No insert is needed here: the card-fee item is already in szlx when the test starts.
    const qint64 fee = scalar(QStringLiteral("select id from szlx where szxm = ?"), {kCardFeeItem}).toLongLong();
    EXPECT_EQ(said(modifyIncomeType(db, fee, QStringLiteral("工本费"), kIncome)), kCardFeeItemNotModifiedText);
    EXPECT_EQ(said(deleteIncomeType(db, fee)), kCardFeeItemNotDeletedText);
    EXPECT_EQ(said(deleteIncomeType(db, rent)), QString());
    EXPECT_EQ(said(deleteIncomeType(db, rent)), kNoIncomeTypeToDeleteText);
    // The new name is unused, so the missing row is the only ground for refusal.
    EXPECT_EQ(said(modifyIncomeType(db, rent, QStringLiteral("水电"), kExpense)), kIncomeTypeGoneText);
}

TEST_F(IncomeTest, TwoTillsAddingOneNameGetOneItem)
{
    // The other till's row arrives between our check and our insert: the
    // unique key holds ours until the other till commits, then refuses it;
    // the add runs again and the operator hears of the duplicate.
    QSqlDatabase other = openSecond();
    QSqlQuery q(other);
    ASSERT_TRUE(q.exec(QStringLiteral("start transaction")));
    ASSERT_TRUE(q.exec(QStringLiteral("insert into szlx (szxm, lx) values ('电费', '支出')")));
    kv::db::Outcome added;
    // The add blocks on the lock held by the open transaction, so it needs its own thread and
    // connection. This thread has to stay free to commit, or neither side would move on.
    kvtest::TillThread till([&](const QSqlDatabase &c) { added = addIncomeType(c, QStringLiteral("电费"), kExpense); });
    // Commit only once the add is really waiting. If the commit came first, the ordinary duplicate
    // check would give the same text and the race would go untested.
    EXPECT_TRUE(kvtest::waitForLockWait(db));
    ASSERT_TRUE(q.exec(QStringLiteral("commit")));
    // The thread writes to added, so it may be read only after the join.
    till.join();
    EXPECT_EQ(kvtest::said(added), kIncomeTypeTakenText);
    EXPECT_EQ(added.refusal().icon, kv::MsgIcon::Error);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from szlx where szxm = '电费'")).toInt(), 1);
}

TEST_F(IncomeTest, BookingsGoToIncomeOrExpenseAndIdenticalOnesAreDeletedOneByOne)
{
    const QDateTime at(QDate(2026, 3, 1), QTime(10, 0, 0));
    // Books at the one fixed time and returns the new row's id. EXPECT does not stop the test, so
    // a refused booking is reported and the following checks still run.
    auto book = [&](const QString &item, const QString &type, kv::Money amount, const QString &remark) {
        const kv::db::Result<qint64> r =
            bookIncomeExpense(db, item, type, amount, remark, QStringLiteral("系统管理员"), at);
        EXPECT_TRUE(r.ok()) << kvtest::said(r).toStdString();
        return r.value;
    };
    // a and b agree in item, type, amount, remark, operator and time; only the id tells them
    // apart.
    const qint64 a = book(QStringLiteral("房租"), kExpense, kv::Money::fromInt(1500), QString());
    const qint64 b = book(QStringLiteral("房租"), kExpense, kv::Money::fromInt(1500), QString());
    // Three decimals show that the amount is not rounded to cents on its way in: 0.006 reads back
    // as 0.0060.
    const qint64 c = book(QStringLiteral("废品"), kIncome, *kv::Money::parse(QStringLiteral("0.006")), QStringLiteral("纸箱"));
    EXPECT_NE(a, b);
    QSqlQuery q = kv::db::query(db);
    // An expense fills zcje and leaves srje NULL, not 0; an income does the reverse, as row c
    // shows.
    ASSERT_TRUE(q.exec(QStringLiteral("select srje, zcje, szid from szjl where id = %1").arg(a)) && q.next());
    EXPECT_TRUE(q.value(0).isNull());
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("1500.0000"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("2026-03-01 10:00:00"));
    ASSERT_TRUE(q.exec(QStringLiteral("select srje, zcje from szjl where id = %1").arg(c)) && q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("0.0060"));
    EXPECT_TRUE(q.value(1).isNull());

    EXPECT_EQ(kvtest::said(deleteIncomeRecord(db, a)), QString());
    // Deleting a must leave its twin b, so one rent row remains.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from szjl where szxm = '房租'")).toInt(), 1);
    EXPECT_EQ(kvtest::said(deleteIncomeRecord(db, a)), kNoIncomeRecordToDeleteText);
}

TEST_F(IncomeTest, RecordsWindowDeletesTheSelectedRowAfterTheRight)
{
    // The last two arguments are the income and the expense amount; the empty QVariant marks the
    // side that does not apply.
    income(QStringLiteral("2026-03-01 10:00:00"), QStringLiteral("房租"), kExpense, QVariant(), QStringLiteral("1500"));
    income(QStringLiteral("2026-03-01 10:00:00"), QStringLiteral("房租"), kExpense, QVariant(), QStringLiteral("1500"));
    income(QStringLiteral("2026-03-01 11:00:00"), kCardFeeItem, kIncome, QStringLiteral("10"), QVariant());
    addOperator(QStringLiteral("小王"));
    // Rights are looked up for this operator, who has none for deleting until the grant further
    // down.
    share::LoginOperator = QStringLiteral("小王");
    Tfrmshouru_zhichu_info w;
    w.show();
    QApplication::processEvents();
    kv::DataGrid *g = w.DBGridEh1;
    ASSERT_EQ(g->rowCount(), 3);
    // The footers add up each amount column on its own: 1500 + 1500 = 3000.00 expense and 10.00
    // income.
    EXPECT_EQ(footer(g, "zcje"), QStringLiteral("3000.00"));
    EXPECT_EQ(footer(g, "srje"), QStringLiteral("10.00"));
    // Row 1 is a rent row whether the list runs up or down by time, because the two rents share
    // 10:00 and the card fee is at 11:00.
    const QModelIndex expense = g->model()->index(1, g->columnOf(QStringLiteral("szxm")));
    EXPECT_EQ(g->model()->data(expense, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));

    // The right is checked first, even on an empty list.
    SearchDialog dlg(&w, &w);
    dlg.TiaoJianCmb->setCurrentText(QStringLiteral("收支项目"));
    // "房" is only the beginning of "房租", so a partial match would list two rows.
    dlg.Cmbdjlx->setEditText(QStringLiteral("房"));
    dlg.SearchBtnClick();
    EXPECT_EQ(g->rowCount(), 0) << "the item is always compared exactly";
    // Both refusals apply now, a missing right and an empty list; the message that appears shows
    // which is checked first.
    w.TBtnDeleteClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("对不起，您没有这个权限！")});
    grant(QStringLiteral("小王"), QStringLiteral("cwgl_qtsr_zc_search_delete"));
    rec->sink.clear();
    w.TBtnDeleteClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("表格内没有要删除的收支数据！")});

    // The refresh drops the search, which brings the rent rows back for locate().
    w.TBtnRefreshClick();
    ASSERT_TRUE(g->locate(QStringLiteral("szxm"), QStringLiteral("房租")));
    rec->sink.clear();
    // The delete asks its question inside the click, so the answer has to be waiting beforehand.
    rec->sink.answers = {kv::MsgResult::Yes};
    w.TBtnDeleteClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("确实要删除当前选中的这条收支金额数据吗？")});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from szjl where szxm = '房租'")).toInt(), 1)
        << "one of two identical bookings";
    EXPECT_EQ(g->rowCount(), 2);
    // The card-fee item itself cannot be deleted from szlx, but its bookings in szjl can.
    ASSERT_TRUE(g->locate(QStringLiteral("szxm"), kCardFeeItem));
    w.TBtnDeleteClick();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from szjl")).toInt(), 1) << "card fees can be deleted here";
    kvtest::grab(&w, "income_records");
}

TEST_F(IncomeTest, ItemsWindowAddsModifiesAndDeletes)
{
    Tfrmszlx_set w;
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(footer(w.DBGridEh1, "szxm"), QStringLiteral("共1条记录"));
    // The dialog serves both adding and modifying; this flag decides which, so it is set before
    // the constructor runs.
    share::IncomeTypeAddMode = true;
    Tfrmszlx_set_add add(&w, &w);
    EXPECT_EQ(add.windowTitle(), QStringLiteral("新增收支项目"));
    // The order of the cases matters: they share one dialog, and the fourth saves the item that
    // the fifth then finds taken.
    struct Case {
        const char *name;
        int type; // -1 none
        const char *message;
    } cases[] = {{"  ", 1, "请填写收支项目名称！"},
                 {"房'租", 1, "收支项目名称中不能出现引号！"},
                 {"房租", -1, "请填写收支类型！"},
                 {"房租", 1, "保存成功！"},
                 {"房租", 1, "收支项目名称重复！请检查。"}};
    for (const Case &c : cases) {
        rec->sink.clear();
        add.Edtszxm->setText(QString::fromUtf8(c.name));
        add.Edtszlx->setCurrentIndex(c.type);
        add.BtnSaveClick();
        EXPECT_EQ(texts(), QStringList{QString::fromUtf8(c.message)}) << c.name;
    }
    // The sink is cleared for each case, so the first message here is the duplicate refusal of the
    // last one.
    EXPECT_EQ(rec->sink.shown.first().icon, kv::MsgIcon::Error);
    EXPECT_EQ(footer(w.DBGridEh1, "szxm"), QStringLiteral("共2条记录")) << "the footer follows the add";

    // The card-fee item opens no dialog.
    ASSERT_TRUE(w.DBGridEh1->locate(QStringLiteral("szxm"), kCardFeeItem));
    rec->sink.clear();
    // A double click takes the modify path, so the two refusals below come from modifying and from
    // deleting.
    emit w.DBGridEh1->rowDoubleClicked(w.DBGridEh1->currentRow());
    w.TBtnDeleteClick();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("“会员卡工本费”为系统默认项目，不能被修改！"),
                                    QStringLiteral("“会员卡工本费”为系统默认项目，不能被删除！")}));

    ASSERT_TRUE(w.DBGridEh1->locate(QStringLiteral("szxm"), QStringLiteral("房租")));
    // In modify mode the dialog fills itself from the window's current row, so locate() has to
    // come first.
    share::IncomeTypeAddMode = false;
    Tfrmszlx_set_add edit(&w, &w);
    EXPECT_EQ(edit.Edtszxm->text(), QStringLiteral("房租"));
    EXPECT_EQ(edit.Edtszlx->currentText(), kExpense);
    edit.Edtszlx->setCurrentText(kIncome);
    rec->sink.clear();
    edit.BtnSaveClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("修改成功！")});
    EXPECT_EQ(scalar(QStringLiteral("select lx from szlx where szxm = '房租'")).toString(), kIncome);

    // Search: type only, then nothing (all).
    FieldSearchDialog *dlg = w.makeSearchDialog();
    dlg->field<QComboBox>(QStringLiteral("Cmblx"))->setCurrentText(kIncome);
    dlg->SearchBtnClick();
    // Both items are income by now: the card fee, and the rent changed just above.
    EXPECT_EQ(w.DBGridEh1->rowCount(), 2);
    // The caller owns the dialog that makeSearchDialog() returns.
    delete dlg;
    rec->sink.clear();
    rec->sink.answers = {kv::MsgResult::Yes};
    ASSERT_TRUE(w.DBGridEh1->locate(QStringLiteral("szxm"), QStringLiteral("房租")));
    w.TBtnDeleteClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("确实要删除收支项目〖房租〗吗？")});
    EXPECT_EQ(footer(w.DBGridEh1, "szxm"), QStringLiteral("共1条记录"));
    kvtest::grab(&w, "income_types");
}

TEST_F(IncomeTest, EntryDialogChecksAsksAndBooks)
{
    exec(QStringLiteral("insert into szlx (szxm, lx) values ('房租', '支出')"));
    Tfrmshouru_zhichu dlg;
    dlg.show();
    QApplication::processEvents();
    // The card-fee item and the rent inserted above.
    EXPECT_EQ(dlg.Cmbszxm->count(), 2);
    // The sink is not cleared in this test, so the messages pile up and are compared as one list
    // further down. This click adds the first, asking for an item.
    dlg.BtnokClick();
    dlg.Cmbszxm->setCurrentText(QStringLiteral("房租"));
    EXPECT_EQ(dlg.Edtszlx->text(), kExpense);
    dlg.BtnokClick();
    dlg.Edtje->setText(QStringLiteral("15.5.1"));
    // A message box taking the activation is no leaving of the amount.
    QFocusEvent deactivated(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(dlg.Edtje, &deactivated);
    // The leave check refuses the malformed amount with a message. The list below holds that
    // message once, which proves the focus event above raised none.
    EXPECT_FALSE(dlg.EdtjeExit());
    dlg.Edtje->setText(QStringLiteral("1500"));
    // The blanks around the remark are trimmed before storing, as the last column read below
    // shows.
    dlg.Edtbz->setPlainText(QStringLiteral(" 三月 "));
    rec->sink.answers = {kv::MsgResult::No};
    dlg.BtnokClick();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from szjl")).toInt(), 0) << "No books nothing";
    rec->sink.answers = {kv::MsgResult::Yes};
    dlg.BtnokClick();
    // The question appears twice, once answered No and once Yes; only the second is followed by
    // the success message.
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("请选择收支项目！"), QStringLiteral("请输入收支金额！"),
                                    QStringLiteral("输入的不是货币型数据！请检查。"),
                                    QStringLiteral("收支项目【房租】，收支金额〖1500〗元，确认吗？"),
                                    QStringLiteral("收支项目【房租】，收支金额〖1500〗元，确认吗？"),
                                    QStringLiteral("操作成功！")}));
    QSqlQuery q = kv::db::query(db);
    ASSERT_TRUE(q.exec(QStringLiteral("select szxm, szlx, srje, zcje, czy, bz from szjl")) && q.next());
    EXPECT_EQ(q.value(1).toString(), kExpense);
    EXPECT_TRUE(q.value(2).isNull());
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("1500.0000"));
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("系统管理员"));
    EXPECT_EQ(q.value(5).toString(), QStringLiteral("三月"));
    EXPECT_TRUE(dlg.isVisible()) << "ready for the next booking";
    EXPECT_EQ(dlg.Cmbszxm->currentIndex(), -1);
    EXPECT_TRUE(dlg.Edtje->text().isEmpty());
    kvtest::grab(&dlg, "income_entry");
}

} // namespace
