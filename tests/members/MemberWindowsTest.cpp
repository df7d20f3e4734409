// The member windows on the offscreen platform: the member window's list,
// tree and commands, the add and edit window, the password check, the grid
// settings, the card types window with its editors, and the picker. Each
// window is also grabbed to a PNG (folder KV_SHOTS_DIR, when set).
#include "OtherTill.h"

#include "client/core/kit/excel/ExcelExport.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/share.h"
#include "client/members/CardTypesWindow.h"
#include "client/members/MemberEditPassword.h"
#include "client/members/MemberEditor.h"
#include "client/members/MemberGridWindows.h"
#include "client/members/MemberOps.h"
#include "client/members/MemberPassword.h"
#include "client/members/MemberPick.h"
#include "client/members/MemberPicker.h"
#include "client/members/MemberStore.h"
#include "client/members/MemberWindow.h"
#include "common/Db.h"
#include "common/MessageBox.h"
#include "support/EnglishText.h"
#include "support/Shots.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace kv::members;
using kv::Money;
using kvtest::grab;

namespace {

// Fixture that gives each test one stored-value, one discount and one count card type, plus a
// member holding each. With the walk-in customer 0000, which is already in the table, the list
// starts with four rows, oldest first: row 0 is 0000, row 1 is 1001, row 2 is 1002 and row 3 is
// 1003. The tests address rows by these numbers and compare exact counts, so another member seeded
// here would break them.
class MemberWindowsTest : public kvtest::DbTest {
protected:
    void SetUp() override
    {
        // The base class must run first, because the lines below already use its db. The member
        // windows get no connection through their constructors, so they depend on setDatabase
        // having been called before one is built.
        kvtest::DbTest::SetUp();
        setDatabase(db);
        // A global that outlives a test. The password test leaves another operator name in it, so
        // it is set anew each time.
        share::LoginOperator = QStringLiteral("系统管理员");
        // The text and the rate agree: 100 yuan paid at 1.1 gives 110 on the card. The card types
        // test expects that 110 in the stored-value editor, and the picker test expects this exact
        // text in its opener.
        exec("insert into hyczk (czkjb, czkzl, yhzl_type, yhl, yhsm) values ('金卡', '存款优惠', 0, 1.1, '缴费100元，实际存放卡中110元')");
        exec("insert into hyzkk (zkkjb, zk, sjjf1, sjjf2) values ('银卡', 0.9, 0, 1000)");
        exec("insert into hyjck (jckjb, ljxf, cs, yhsm) values ('洗车卡', 300, 10, '缴费300元，可消费10次')");
        // One member per card kind, the other two kinds being 不使用. 1001 has the only balance, 50,
        // which makes the footer total and the refused deletion predictable. 1002 is stopped, and
        // 1003 is usable with nothing on the card, so it can be deleted.
        exec("insert into hyxx (hykh, hyxm, pyjm, hyxb, hyzt, bkrq, zkk, czk, jck, knye) values "
             "('1001', '张三', 'ZS', '男', '可用', '2024-01-02', '不使用', '金卡', '不使用', 50),"
             "('1002', '李四', 'LS', '女', '停用', '2024-02-03', '银卡', '不使用', '不使用', 0),"
             "('1003', '王五', 'WW', '男', '可用', '2024-03-04', '不使用', '不使用', '洗车卡', 0)");
    }
    void TearDown() override
    {
        // The reverse order of SetUp: the member code's connection is cleared before the base
        // class tears down.
        clearDatabase();
        kvtest::DbTest::TearDown();
    }
    // Runs one statement, read as UTF-8 because the seeds hold Chinese text. The ASSERT needs a
    // void function and leaves only this helper: after a failed statement the test is marked
    // failed with the database's message but goes on running.
    void exec(const char *sql)
    {
        QSqlQuery q = kv::db::query(db);
        QString err;
        ASSERT_TRUE(kv::db::exec(q, QString::fromUtf8(sql), {}, &err)) << err.toStdString();
    }
    // Reads a single value past the windows, so a test checks what was stored and not what a
    // window shows. The binds fill the question marks in order.
    QVariant value(const QString &sql, const QVariantList &binds = {}) { return kv::db::scalar(db, sql, binds); }
};

// Finds a tree entry by its own text and its parent's. The parent is needed because a text such as
// 不使用 can stand under more than one card kind. Top-level entries are skipped, and the result is
// nullptr when nothing fits.
QTreeWidgetItem *findNode(QTreeWidget *tree, const QString &parent, const QString &text)
{
    for (QTreeWidgetItem *it : tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive))
        if (it->parent() && it->parent()->text(0) == parent)
            return it;
    return nullptr;
}

TEST_F(MemberWindowsTest, MemberWindowListsFiltersAndColours)
{
    Tfrmhygl w;
    w.show();
    // Lets the events queued by show() run before the window's contents are read. The other tests
    // that show a member window do the same.
    QApplication::processEvents();
    ASSERT_TRUE(w.TreeView1->currentItem());
    EXPECT_EQ(w.TreeView1->currentItem()->text(0), QStringLiteral("性别"));
    EXPECT_TRUE(w.TreeView1->currentItem()->isExpanded());
    // Three seeded members and the walk-in customer.
    EXPECT_EQ(w.DBGridEh1->rowCount(), 4);
    EXPECT_EQ(w.DBGridEh1->text(0, QStringLiteral("hykh")), QStringLiteral("0000")); // oldest first
    // The password column must not even be among the grid's fields, not merely be hidden.
    EXPECT_EQ(w.DBGridEh1->fieldNames().contains(QStringLiteral("hypass")), false);
    EXPECT_EQ(w.DBGridEh1->footerText(QStringLiteral("hykh")), QStringLiteral("合计："));
    // The total of the column: only 1001 has money on the card, so the sum is its 50.
    EXPECT_EQ(w.DBGridEh1->footerText(QStringLiteral("knye")), QStringLiteral("50.00"));
    // Dates and numbers of fixed form show whole in this font.
    const QFontMetrics fm = w.DBGridEh1->view()->fontMetrics();
    EXPECT_GT(w.DBGridEh1->columnWidth(QStringLiteral("bkrq")), fm.horizontalAdvance(QStringLiteral("2024-01-02")));
    EXPECT_GT(w.DBGridEh1->columnWidth(QStringLiteral("mobile")), fm.horizontalAdvance(QStringLiteral("13800138000")));
    EXPECT_EQ(w.DBGridEh1->columnWidth(QStringLiteral("hyxm")), 90);
    grab(&w, "member-window");

    // Everyone but 1001 has no stored-value card: 0000, 1002 and 1003. Changing the current entry
    // is enough to filter the list; no button is pressed.
    w.TreeView1->setCurrentItem(findNode(w.TreeView1, QStringLiteral("储值卡"), QStringLiteral("不使用")));
    EXPECT_EQ(w.DBGridEh1->rowCount(), 3);
    w.TreeView1->setCurrentItem(findNode(w.TreeView1, QStringLiteral("储值卡"), QStringLiteral("金卡")));
    ASSERT_EQ(w.DBGridEh1->rowCount(), 1);
    EXPECT_EQ(w.DBGridEh1->text(0, QStringLiteral("hyxm")), QStringLiteral("张三"));
    // The first top-level entry lifts the filter, so the four rows are back.
    w.TreeView1->setCurrentItem(w.TreeView1->topLevelItem(0));
    EXPECT_EQ(w.DBGridEh1->rowCount(), 4);

    // Red rows: not usable, or expired from the expiry day on.
    exec("update hyxx set dqrq = curdate() where hykh = '1003'");
    // The date was changed behind the window's back, so the list has to be read again before the
    // colours can follow.
    w.TBtnRefreshClick();
    // Row 2 is 1002, red for its state 停用. Row 3 is 1003, whose state is still 可用, so its red can
    // come only from the expiry date, which is today. Row 1 is 1001, usable and without an expiry
    // date.
    const QModelIndex stopped = w.DBGridEh1->model()->index(2, 0);
    const QModelIndex expired = w.DBGridEh1->model()->index(3, 0);
    const QModelIndex usable = w.DBGridEh1->model()->index(1, 0);
    EXPECT_EQ(w.DBGridEh1->model()->data(stopped, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(w.DBGridEh1->model()->data(expired, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    // A row without a colour of its own yields an invalid QColor, which also differs from red, so
    // this holds whether or not the model names a normal colour.
    EXPECT_NE(w.DBGridEh1->model()->data(usable, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
}

TEST_F(MemberWindowsTest, MemberWindowCommandsRefuseAsTheyShould)
{
    // Takes the messages in place of the operator and keeps them in order. Answers for questions
    // can be queued in the sink; they are used up one by one.
    kv::ScopedMessageRecorder rec;
    Tfrmhygl w;
    w.show();
    QApplication::processEvents();
    w.DBGridEh1->setCurrentRow(0); // the walk-in customer
    w.TBtnModifyClick();
    w.TBtnDeleteClick();
    w.TBtnChongzhiClick();
    w.popmenu_hyztsetClick();
    w.popmenu_hymoney_inoroutClick();
    // Comparing the whole list checks the order and also that each command stopped after a single
    // message.
    EXPECT_EQ(rec.sink.texts(),
              QStringList({QStringLiteral("“无卡客户”是系统默认客户，不能被修改！"),
                           QStringLiteral("“无卡客户”是系统默认客户，不能删除！"),
                           QStringLiteral("“无卡客户”是系统默认客户，不能充值！"),
                           QStringLiteral("“无卡客户”是系统默认客户，不能设置会员的状态！"),
                           QStringLiteral("“无卡客户”是系统默认客户，不能进行转帐！")}));
    rec.sink.clear();
    // This member would fail on two counts. Top-up complains about the card kind although the
    // member is stopped too, so the kind decides first there; the points exchange complains about
    // the state.
    w.DBGridEh1->setCurrentRow(2); // 李四: discount card, stopped
    w.TBtnChongzhiClick();
    w.popmenu_hyjfchangeClick();
    w.pop_un_frozenColsClick();
    EXPECT_EQ(rec.sink.texts(), QStringList({QStringLiteral("只有“储值卡”或者“计次卡”才能充值！"),
                                             QStringLiteral("该会员不可用，不能进行积分兑换！"),
                                             QStringLiteral("表格未设置冻结列！")}));

    // Without the right nothing happens but the message.
    exec("update operator set base_deletehy = 0");
    rec.sink.clear();
    w.TBtnDeleteClick();
    EXPECT_EQ(rec.sink.texts(), QStringList({QStringLiteral("对不起，您没有这个权限！")}));

    // Deleting: a balance refuses, a confirmed deletion removes the row.
    exec("update operator set base_deletehy = 1");
    rec.sink.clear();
    w.DBGridEh1->setCurrentRow(1); // 张三 holds 50
    w.TBtnDeleteClick();
    EXPECT_EQ(rec.sink.texts(), QStringList({QStringLiteral("该会员卡内还有余额，不能删除！")}));
    rec.sink.clear();
    w.DBGridEh1->setCurrentRow(3); // 王五
    // Only one answer is queued. The first click gets No and must leave the row in place; the
    // second finds the queue empty and gets the recorder's default, which confirms the deletion.
    rec.sink.answers = {kv::MsgResult::No};
    w.TBtnDeleteClick();
    EXPECT_EQ(value(QStringLiteral("select count(*) from hyxx where hykh = '1003'")).toInt(), 1);
    w.TBtnDeleteClick();
    // The question is still the last message after the deletion, so a deletion that worked reports
    // nothing more.
    EXPECT_EQ(rec.sink.shown.last().text, QStringLiteral("确实要删除会员〖王五〗吗？"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from hyxx where hykh = '1003'")).toInt(), 0);
    // Four rows less one, without a refresh from the test: the window rereads its list after
    // deleting.
    EXPECT_EQ(w.DBGridEh1->rowCount(), 3);
}

namespace {
// The first row of the first sheet of a workbook, as openpyxl reads it.
QStringList workbookHeader(const QString &file)
{
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sys, json, openpyxl\n"
                             "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                             "print(json.dumps([c.value for c in next(ws.iter_rows(min_row=1, max_row=1))]))\n"),
              file});
    // False both when Python cannot be started and when it takes longer than 30 seconds. The exit
    // code covers a script that ran but failed, for instance on a missing file.
    if (!py.waitForFinished(30000) || py.exitCode() != 0)
        return {QStringLiteral("python failed: ") + QString::fromUtf8(py.readAllStandardError())};
    // json.dumps writes Chinese characters as ASCII escapes, so the output does not depend on the
    // console's encoding. An empty cell arrives as null and becomes an empty string, which would
    // show as a difference from the caption.
    QStringList out;
    for (const QJsonValue &v : QJsonDocument::fromJson(py.readAllStandardOutput()).array())
        out << v.toString();
    return out;
}
} // namespace

TEST_F(MemberWindowsTest, ExportWritesTheFieldCaptionsAndShowsAFailedRead)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("members.xlsx"));
    // Replaces the save dialog, which would otherwise wait for an operator. The lambda holds the
    // local file name by reference, so it must not stay installed once this test has ended; the
    // last lines take it out again.
    kv::setSaveFileChooser([&](QWidget *, const QString &, const QString &, const QString &) { return file; });
    kv::setFileOpener([](const QString &) {});
    kv::ScopedMessageRecorder rec;
    Tfrmhygl w;
    w.show();
    QApplication::processEvents();
    rec.sink.answers << kv::MsgResult::No;   // do not open the file
    w.TBtnExcelClick();
    EXPECT_EQ(rec.sink.texts(), QStringList{QStringLiteral("数据导出成功！现在要打开查看吗？")});
    // The captions of fieldshow for the visible columns, in field order.
    QStringList expected;
    // Builds the expected header from the grid's own export fields, so hidden columns and column
    // order follow the window, while the captions come straight from fieldshow.
    for (const QString &f : kv::exportFields(*w.DBGridEh1))
        expected << value(QStringLiteral("select f_name from fieldshow where table_name='hyzl' and field_name=?"), {f})
                        .toString();
    // Guards the comparison below: two empty lists would be equal and prove nothing, and first()
    // must not be called on an empty list.
    ASSERT_GE(expected.size(), 5);
    EXPECT_EQ(expected.first(), QStringLiteral("会员卡号"));
    EXPECT_EQ(workbookHeader(file), expected);

    // The captions cannot be read: the error is shown, nothing is written
    // and no success is claimed.
    QFile::remove(file);
    rec.sink.clear();
    // Makes the caption query fail while the window and its member list remain intact. The table
    // gets its name back right after the click, ahead of the ASSERT, which could leave the test
    // early.
    exec("rename table fieldshow to fieldshow_away");
    w.TBtnExcelClick();
    exec("rename table fieldshow_away to fieldshow");
    ASSERT_EQ(rec.sink.shown.size(), 1);
    EXPECT_EQ(rec.sink.shown[0].icon, kv::MsgIcon::Error);
    // The database's message names the missing table, so finding that name shows that the real
    // cause reached the operator.
    EXPECT_TRUE(rec.sink.shown[0].text.contains(QStringLiteral("fieldshow"))) << rec.sink.shown[0].text.toStdString();
    EXPECT_FALSE(rec.sink.shown[0].text.contains(QStringLiteral("成功")));
    EXPECT_FALSE(QFile::exists(file));
    kv::setSaveFileChooser({});
    kv::setFileOpener({});
}

TEST_F(MemberWindowsTest, GridLayoutIsStoredAndAppliedAgain)
{
    {
        // This recorder and window last only for the block. The second window below therefore has
        // nothing to go by but what was saved in the database.
        kv::ScopedMessageRecorder rec;
        Tfrmhygl w;
        w.show();
        QApplication::processEvents();
        // The grid numbers its columns by field and separately by place on screen. columnOf gives
        // the field's number, indexOf turns it into the present place, and moveColumn works with
        // places, so mixing the two would move a different column.
        const int knye = w.DBGridEh1->columnOf(QStringLiteral("knye"));
        const int from = w.DBGridEh1->visualOrder().indexOf(knye);
        w.DBGridEh1->moveColumn(from, 0);
        w.DBGridEh1->setColumnWidth(QStringLiteral("knye"), 123);
        w.pop_savegirdClick();
        EXPECT_EQ(rec.sink.texts(), QStringList({QStringLiteral("会员资料表格属性保存成功！")}));
    }
    // Places are stored counting from 0, so the column moved to the front has 0.
    EXPECT_EQ(value(QStringLiteral("select index_id from fieldshow where field_name = 'knye'")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("select f_width from fieldshow where field_name = 'knye'")).toInt(), 123);
    // Hide one field through the settings window.
    exec("update fieldshow set is_show = 0 where field_name = 'pyjm'");
    Tfrmhygl w;
    w.show();
    QApplication::processEvents();
    const QList<int> order = w.DBGridEh1->visualOrder();
    EXPECT_EQ(w.DBGridEh1->columns().value(order.first()).field, QStringLiteral("knye"));
    EXPECT_EQ(w.DBGridEh1->columnWidth(QStringLiteral("knye")), 123);
    EXPECT_FALSE(w.DBGridEh1->isColumnVisible(QStringLiteral("pyjm")));
    // The label 合计： goes to whichever column stands first and takes precedence over a total. In
    // the default order this column showed 50.00; at the front it shows the label.
    EXPECT_EQ(w.DBGridEh1->footerText(QStringLiteral("knye")), QStringLiteral("合计："));

    kv::ScopedMessageRecorder rec;
    Tfrmhyglfieldviewset f(&w);
    f.show();
    // CheckList holds the hidden fields, here just pyjm, and ListBox1 the 27 shown ones. BitBtn1
    // moves ticked entries to the shown side, BitBtn2 moves selected entries to the hidden side,
    // and nothing here is read back from the table until BtnokClick.
    EXPECT_EQ(f.CheckList->count(), 1);
    EXPECT_EQ(f.ListBox1->count(), 27);
    grab(&f, "field-settings");
    f.CheckList->item(0)->setCheckState(Qt::Checked);
    f.BitBtn1Click();
    EXPECT_EQ(f.CheckList->count(), 0);
    f.ListBox1->item(0)->setSelected(true);
    f.BitBtn2Click();
    EXPECT_EQ(f.CheckList->count(), 1);
    f.BtnokClick();
    EXPECT_EQ(rec.sink.texts().last(), QStringLiteral("会员资料表格显示字段显示设置成功！"));
    EXPECT_EQ(value(QStringLiteral("select is_show from fieldshow where field_name = 'pyjm'")).toInt(), 1);
    // Still one hidden field, but a different one: pyjm went back to the shown side, and the entry
    // that was first in ListBox1 took its place.
    EXPECT_EQ(value(QStringLiteral("select count(*) from fieldshow where is_show = 0")).toInt(), 1);

    Tfrmhyzl_gird_frozenCols fz(w.DBGridEh1, &w);
    fz.show();
    grab(&fz, "frozen-columns");
    // One above the limit of 10. The first save refuses and puts 10 into the box; the second save
    // then accepts that corrected value and freezes the columns of the grid handed to the
    // constructor.
    fz.Edtdjls->setText(QStringLiteral("11"));
    fz.BtnSaveClick();
    EXPECT_EQ(rec.sink.texts().last(), QStringLiteral("会员资料表格最多只能冻结10列！"));
    EXPECT_EQ(fz.Edtdjls->text(), QStringLiteral("10"));
    fz.BtnSaveClick();
    EXPECT_EQ(w.DBGridEh1->frozenColumns(), 10);
}

TEST_F(MemberWindowsTest, AddWindowSavesMembersOneAfterAnother)
{
    // With automatic numbering the next card number follows the highest one, 1003, so the window
    // proposes 1004.
    exec("update baseset set is_auto_hykh = 1, hyid_length = 4");
    kv::ScopedMessageRecorder rec;
    // This global tells the window whether it adds or edits. It must be set before the window is
    // built; the title and the proposed card number depend on it.
    share::MemberAddMode = true;
    Tfrmhygl_add w;
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("新增会员信息"));
    EXPECT_EQ(w.Edthykh->text(), QStringLiteral("1004"));
    EXPECT_EQ(w.Cmbzkk->currentText(), QStringLiteral("不使用"));
    EXPECT_FALSE(w.Dtpdqrq->isEnabled());
    w.Edthyxm->setText(QStringLiteral("赵六"));
    // Filled in by the window from the name as it is typed: the initials of the two characters'
    // pinyin.
    EXPECT_EQ(w.Edtpyjm->text(), QStringLiteral("ZL"));
    w.Cmbzkk->setCurrentText(QStringLiteral("银卡"));
    // The box appears once a discount card is chosen. isVisibleTo asks whether it would show
    // within the window, regardless of the window's own state on screen.
    EXPECT_TRUE(w.Chk_Zdsj->isVisibleTo(&w));
    w.Chk_Zdsj->setChecked(true);
    w.Edtgbf->setText(QStringLiteral("10"));
    w.Edtpass->setText(QStringLiteral("1234"));
    w.Edtpass2->setText(QStringLiteral("1234"));
    QImage img(60, 80, QImage::Format_RGB32);
    img.fill(Qt::blue);
    w.setCameraPicture(img);
    grab(&w, "member-add");
    w.BtnSaveClick();
    EXPECT_EQ(rec.sink.texts(), QStringList({QStringLiteral("会员〖赵六〗信息录入成功！")}));
    EXPECT_EQ(value(QStringLiteral("select zdsj from hyxx where hykh = '1004'")).toInt(), 1);
    // The picture was handed over as a plain image without a file type, so jpg is the format the
    // window itself chose for storing it.
    EXPECT_EQ(value(QStringLiteral("select pic_type from hyxx where hykh = '1004'")).toString(), QStringLiteral("jpg"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from szjl")).toInt(), 1);
    // Ready for the next member.
    EXPECT_EQ(w.Edthykh->text(), QStringLiteral("1005"));
    EXPECT_TRUE(w.Edthyxm->text().isEmpty());
    EXPECT_FALSE(w.hasPhoto());
    EXPECT_EQ(w.Edtgbf->text(), QStringLiteral("0"));

    // A refused save shows its message and keeps the input.
    rec.sink.clear();
    // Only the name is typed. The reset has put the three card kinds back to 不使用, and that is what
    // makes this save fail.
    w.Edthyxm->setText(QStringLiteral("钱七"));
    w.BtnSaveClick();
    ASSERT_EQ(rec.sink.shown.size(), 1);
    EXPECT_EQ(rec.sink.shown[0].text, QStringLiteral("折扣卡、储值卡、计次卡不能都选择“不使用”，至少要使用其中的一种！"));
    EXPECT_EQ(w.Edthyxm->text(), QStringLiteral("钱七"));
}

TEST_F(MemberWindowsTest, AddWindowBoxesTakeNoMoreThanTheirColumnsHold)
{
    kv::ScopedMessageRecorder rec;
    share::MemberAddMode = true;
    Tfrmhygl_add w;
    w.show();
    QApplication::processEvents();
    // Pairs each box with its column in hyxx. The widths are looked up in the database, so
    // changing a column without its box, or the other way round, makes this test fail.
    const struct {
        QLineEdit *edit;
        const char *column;
    } boxes[] = {{w.Edthykh, "hykh"}, {w.Edthyxm, "hyxm"}, {w.Edtmobile, "mobile"}, {w.Edtemail, "email"},
                 {w.Edtlxdz, "lxdz"},  {w.Edtbz, "bz"},     {w.Edtjsr, "jsr"},       {w.Edtzjhm, "zjhm"}};
    for (const auto &b : boxes) {
        const int width = value(QStringLiteral("select character_maximum_length from information_schema.columns "
                                               "where table_schema = database() and table_name = 'hyxx' "
                                               "and column_name = ?"),
                                {QLatin1String(b.column)})
                              .toInt();
        // A mistyped column name finds no row and gives 0; stopping here says so, where the
        // comparison below would blame the box.
        ASSERT_GT(width, 0) << b.column;
        EXPECT_EQ(b.edit->maxLength(), width) << b.column;
    }
    // An editable combo box has no text limit of its own reach here; the limit sits on the line
    // edit inside it.
    EXPECT_EQ(w.Cmbhyzy->lineEdit()->maxLength(), 50);

    // A 300-character name is cut to what the column holds and saved.
    w.Edthykh->setText(QStringLiteral("5001"));
    // setText cuts at maxLength, so the 300 characters become 50 and the 400 below become 255.
    // Chinese characters take several bytes each, which is why the checks use char_length and not
    // a byte count.
    w.Edthyxm->setText(QString(300, QChar(0x540D)));
    // A member needs at least one card kind, or the save would be refused before the lengths
    // mattered.
    w.Cmbczk->setCurrentText(QStringLiteral("金卡"));
    w.Edtlxdz->setText(QString(400, QLatin1Char('x')));
    w.BtnSaveClick();
    ASSERT_EQ(rec.sink.shown.size(), 1) << rec.sink.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(rec.sink.shown[0].text.endsWith(QStringLiteral("〗信息录入成功！")));
    EXPECT_EQ(value(QStringLiteral("select char_length(hyxm) from hyxx where hykh = '5001'")).toInt(), 50);
    EXPECT_EQ(value(QStringLiteral("select char_length(lxdz) from hyxx where hykh = '5001'")).toInt(), 255);
}

TEST_F(MemberWindowsTest, EditWindowLoadsTheMemberAndKeepsThePasswordHidden)
{
    // The password is stored as plain text here, the form that the save below has to turn into a
    // hash.
    exec("update hyxx set hypass = 'secret', birth_type = '公历', birthday = '03-05', dqrq = '2030-01-01' "
         "where hykh = '1001'");
    kv::ScopedMessageRecorder rec;
    share::MemberAddMode = false;
    Tfrmhygl_add w;
    // The card number has to be known before the window is shown, so that the member's data can be
    // loaded.
    w.setMemberCard(QStringLiteral("1001"));
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("修改会员信息"));
    EXPECT_EQ(w.Edthyxm->text(), QStringLiteral("张三"));
    EXPECT_EQ(w.Edtknye->text(), QStringLiteral("50"));
    // The stored birthday 03-05 is split at the dash; the month keeps its leading zero.
    EXPECT_EQ(w.Edtmonth->text(), QStringLiteral("03"));
    EXPECT_TRUE(w.Chk_dqrq->isChecked());
    EXPECT_FALSE(w.Edtgbf->isVisibleTo(&w));
    EXPECT_FALSE(w.Edtpass->text().contains(QStringLiteral("secret")));
    grab(&w, "member-edit");
    // Changes the card number itself. The save must rename the existing row, so the password is
    // looked up under 2001 afterwards.
    w.Edthykh->setText(QStringLiteral("2001"));
    w.BtnSaveClick();
    EXPECT_EQ(rec.sink.texts(), QStringList({QStringLiteral("该会员信息资料修改成功！")}));
    const QString stored = value(QStringLiteral("select hypass from hyxx where hykh = '2001'")).toString();
    // The password box was not touched, yet the save replaced the plain text by a hash. The second
    // check proves that the member's password is still the same and that nothing from the box was
    // hashed in its place.
    EXPECT_TRUE(isHashedPassword(stored));
    EXPECT_TRUE(passwordMatches(stored, QStringLiteral("secret")));
}

TEST_F(MemberWindowsTest, EditRefusedOverAnotherTillsSaleShowsTheStoredBalance)
{
    exec("update hyxx set knye = 100, hyjf = 5 where hykh = '1001'");
    kv::ScopedMessageRecorder rec;
    share::MemberAddMode = false;
    Tfrmhygl_add w;
    w.setMemberCard(QStringLiteral("1001"));
    w.show();
    QApplication::processEvents();
    ASSERT_EQ(w.Edtknye->text(), QStringLiteral("100"));
    // Another till books a card sale of 30 with 3 points while the window is open.
    QSqlDatabase second = openSecond();
    {
        // The sale goes through a second connection and is expressed as a difference, as a real
        // sale would be: 100 - 30 = 70 and 5 + 3 = 8. The editor still holds the 100 it loaded.
        QSqlQuery q = kv::db::query(second);
        ASSERT_TRUE(kv::db::exec(q, QStringLiteral("update hyxx set knye = knye - 30, hyjf = hyjf + 3 where hykh = '1001'")));
    }
    w.Edtknye->setText(QStringLiteral("150"));
    w.Edtsycs->setText(QStringLiteral("2"));
    w.BtnSaveClick();
    // The operator changed the balance and so did the other till. Writing 150 would swallow the
    // sale of 30, so the save is refused and names the stored 70.00.
    EXPECT_EQ(rec.sink.texts(), QStringList{QStringLiteral("该会员的卡内余额已被其它操作改为70.00，请重新打开后再修改！")});
    EXPECT_TRUE(w.isVisible());
    // The figures another till changed show as stored; the uses keep what was typed.
    EXPECT_EQ(w.Edtknye->text(), QStringLiteral("70"));
    EXPECT_EQ(w.Edthyjf->text(), QStringLiteral("8"));
    EXPECT_EQ(w.Edtsycs->text(), QStringLiteral("2"));
    EXPECT_EQ(w.focusWidget(), w.Edtknye);
    grab(&w, "member-edit-moved");
    // The refusal covers the whole record: the balance is still that of the sale, and the 2 typed
    // for the uses was not written either. Comparing as Money avoids depending on how many
    // decimals the database returns.
    EXPECT_EQ(kvtest::storedMoney(value(QStringLiteral("select knye from hyxx where hykh = '1001'"))), Money::fromInt(70));
    EXPECT_EQ(kvtest::storedMoney(value(QStringLiteral("select sycs from hyxx where hykh = '1001'"))), Money());
    // Saved again over the stored figures: the balance typed now is written.
    rec.sink.clear();
    // The refusal made 70 the window's new starting figure. That still matches the table, so 150
    // is now a deliberate change and is written, together with the 2 left in its box and the
    // points of the sale.
    w.Edtknye->setText(QStringLiteral("150"));
    w.BtnSaveClick();
    EXPECT_EQ(rec.sink.texts(), QStringList{QStringLiteral("该会员信息资料修改成功！")});
    EXPECT_EQ(kvtest::storedMoney(value(QStringLiteral("select knye from hyxx where hykh = '1001'"))), Money::fromInt(150));
    EXPECT_EQ(kvtest::storedMoney(value(QStringLiteral("select hyjf from hyxx where hykh = '1001'"))), Money::fromInt(8));
    EXPECT_EQ(kvtest::storedMoney(value(QStringLiteral("select sycs from hyxx where hykh = '1001'"))), Money::fromInt(2));
}

TEST_F(MemberWindowsTest, EditNeverUndoesAnUpgradeAndShowsTheStoredLevelAfterARefusal)
{
    // Discount levels by points: 铜卡 below 1000, 银卡 below 5000, 钻石卡 above.
    exec("update hyzkk set sjjf1 = 1000, sjjf2 = 5000 where zkkjb = '银卡'");
    // Together with the 银卡 row the three ranges join without gaps, so the points alone decide the
    // level. The member starts with 500 points in 铜卡, with zdsj set to 1.
    exec("insert into hyzkk (zkkjb, zk, sjjf1, sjjf2) values ('铜卡', 0.95, 0, 1000), ('钻石卡', 0.8, 5000, 99999)");
    // Goods with stock and a purchase behind them, needed because the sales below run through the
    // real posting and not through a plain update.
    exec("insert into kcxx (bh, spmc, kcsl) values ('A01', '苹果', 10)");
    exec("insert into sprkinfo (spid, spmc, rksl, ghs) values ('A01', '苹果', 10, '甲')");
    exec("insert into hyxx (hykh, hyxm, pyjm, hyzt, bkrq, zkk, czk, jck, hyjf, zdsj) values "
         "('M001', '赵六', 'ZL', '可用', '2024-01-02', '铜卡', '不使用', '不使用', 500, 1)");
    // A sale booked at another till through the real posting.
    QSqlDatabase second = openSecond();
    int bills = 0;
    // Books a sale of 100 with the given points under a fresh bill number, ending in 01, then 02.
    // It insists on exactly one upgrade, because without one the checks that follow would test
    // nothing. A failed ASSERT leaves only the lambda.
    const auto sell = [&](int points) {
        const auto r = kvtest::sellAtOtherTill(second, QStringLiteral("M001"),
                                               QStringLiteral("XF2024011500%1").arg(++bills, 2, 10, QLatin1Char('0')),
                                               100, points);
        ASSERT_TRUE(r.ok()) << r.refusal().text.toStdString() << r.error().text().toStdString();
        ASSERT_EQ(r.value.upgrades.size(), 1);
    };
    // Reads one column of the test member as text. The name is put into the statement because a
    // column cannot be passed as a bind.
    const auto stored = [&](const char *column) {
        return value(QStringLiteral("select %1 from hyxx where hykh = 'M001'").arg(QLatin1String(column))).toString();
    };
    kv::ScopedMessageRecorder rec;
    share::MemberAddMode = false;
    {
        // The editor is open while the sale upgrades the card to 银卡; only
        // the phone number is changed.
        Tfrmhygl_add w;
        w.setMemberCard(QStringLiteral("M001"));
        w.show();
        QApplication::processEvents();
        ASSERT_EQ(w.Cmbzkk->currentText(), QStringLiteral("铜卡"));
        // 500 + 1500 = 2000 points, which lies between 1000 and 5000, so the card becomes 银卡 while
        // the editor still shows 铜卡.
        sell(1500);
        w.Edtmobile->setText(QStringLiteral("13900000000"));
        w.BtnSaveClick();
        EXPECT_EQ(rec.sink.texts(), QStringList{QStringLiteral("该会员信息资料修改成功！")});
        // The level box was not touched, so the old 铜卡 in it must not be written back. The save
        // goes through without complaint, and both the sale's result and the typed phone number
        // are kept.
        EXPECT_EQ(stored("zkk"), QStringLiteral("银卡"));
        EXPECT_EQ(kvtest::storedMoney(value(QStringLiteral("select hyjf from hyxx where hykh = 'M001'"))),
                  Money::fromInt(2000));
        EXPECT_EQ(stored("mobile"), QStringLiteral("13900000000"));
    }
    rec.sink.clear();
    // Opened again; meanwhile another sale upgrades the card to 钻石卡 while
    // the operator changes it to a stored-value card.
    Tfrmhygl_add w;
    w.setMemberCard(QStringLiteral("M001"));
    w.show();
    QApplication::processEvents();
    ASSERT_EQ(w.Cmbzkk->currentText(), QStringLiteral("银卡"));
    ASSERT_TRUE(w.Chk_Zdsj->isVisibleTo(&w));
    // 2000 + 3000 = 5000, exactly the border: it belongs to 钻石卡, whose range starts there, and no
    // longer to 银卡.
    sell(3000);
    // This time the operator changes the very box that the sale has changed as well, so the save
    // cannot tell which one should win and must refuse.
    w.Cmbzkk->setCurrentText(kNotUsed);
    w.Cmbczk->setCurrentText(QStringLiteral("金卡"));
    w.Edtbz->setText(QStringLiteral("改储值卡"));
    w.BtnSaveClick();
    EXPECT_EQ(rec.sink.texts(),
              QStringList{QStringLiteral("该会员的折扣卡已被其它操作改为“钻石卡”，请重新打开后再修改！")});
    EXPECT_TRUE(w.isVisible());
    // Nothing was written; the window shows the stored level and points,
    // the boxes nobody else changed keep what was typed.
    EXPECT_EQ(stored("zkk"), QStringLiteral("钻石卡"));
    EXPECT_EQ(stored("czk"), kNotUsed);
    // An empty remark, null or not, reads as an empty string here, so this shows that the typed
    // one was not saved.
    EXPECT_EQ(stored("bz"), QString());
    EXPECT_EQ(w.Cmbzkk->currentText(), QStringLiteral("钻石卡"));
    EXPECT_EQ(w.Edthyjf->text(), QStringLiteral("5000"));
    EXPECT_EQ(w.Cmbczk->currentText(), QStringLiteral("金卡"));
    // The automatic upgrade box was tied to the discount card; with the level back in its combo
    // box it must be visible again.
    EXPECT_TRUE(w.Chk_Zdsj->isVisibleTo(&w));
    EXPECT_EQ(w.focusWidget(), w.Cmbzkk);
    grab(&w, "member-edit-upgraded");
    // The kind changed again over the stored level: written as typed.
    rec.sink.clear();
    // The window now starts from 钻石卡, which is also what the table holds. Setting 不使用 again is
    // therefore a clear decision and goes through, and the points stay at 5000.
    w.Cmbzkk->setCurrentText(kNotUsed);
    w.BtnSaveClick();
    EXPECT_EQ(rec.sink.texts(), QStringList{QStringLiteral("该会员信息资料修改成功！")});
    EXPECT_EQ(stored("zkk"), kNotUsed);
    EXPECT_EQ(stored("czk"), QStringLiteral("金卡"));
    EXPECT_EQ(kvtest::storedMoney(value(QStringLiteral("select hyjf from hyxx where hykh = 'M001'"))),
              Money::fromInt(5000));
}

TEST_F(MemberWindowsTest, EditKeepsACardGivenMeanwhileWithItsPassword)
{
    kv::ScopedMessageRecorder rec;
    share::MemberAddMode = false;
    Tfrmhygl_add w;
    w.setMemberCard(QStringLiteral("1001"));
    w.show();
    QApplication::processEvents();
    ASSERT_TRUE(w.Edtpass->text().isEmpty());
    // Another till gives 张三 a new card with a password.
    QSqlDatabase second = openSecond();
    // The real card change, run on the other connection: the same member moves from 1001 to 2001
    // and gets the password pw. The open editor still shows 1001 and an empty password box.
    const auto changed =
        changeCard(second, {QStringLiteral("1001"), QStringLiteral("2001"), QStringLiteral("pw"), {}}, QStringLiteral("op2"));
    ASSERT_TRUE(changed.ok()) << changed.refusal().text.toStdString() << changed.error().text().toStdString();
    w.Edthyxm->setText(QStringLiteral("张三丰"));
    w.BtnSaveClick();
    EXPECT_EQ(rec.sink.texts(), QStringList{QStringLiteral("该会员信息资料修改成功！")});
    // The save must follow the member and not the card number it was opened with. Neither the old
    // number nor the empty password may be written back; only the changed name arrives.
    EXPECT_EQ(value(QStringLiteral("select count(*) from hyxx where hykh = '1001'")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("select hyxm from hyxx where hykh = '2001'")).toString(), QStringLiteral("张三丰"));
    EXPECT_TRUE(passwordMatches(value(QStringLiteral("select hypass from hyxx where hykh = '2001'")).toString(),
                                QStringLiteral("pw")));
}

TEST_F(MemberWindowsTest, EditKeepsAMissingIssueDateEmptyUnlessTheOperatorSetsOne)
{
    exec("update hyxx set bkrq = null where hykh = '1001'");
    kv::ScopedMessageRecorder rec;
    share::MemberAddMode = false;
    {
        Tfrmhygl_add w;
        w.setMemberCard(QStringLiteral("1001"));
        w.show();
        QApplication::processEvents();
        // A date box cannot be empty, so it shows some date even though none is stored. Saving
        // another change must not turn that displayed date into an issue date.
        w.Edthyxm->setText(QStringLiteral("张三丰"));
        w.BtnSaveClick();
    }
    EXPECT_TRUE(value(QStringLiteral("select bkrq from hyxx where hykh = '1001'")).isNull());
    EXPECT_EQ(value(QStringLiteral("select hyxm from hyxx where hykh = '1001'")).toString(), QStringLiteral("张三丰"));
    {
        Tfrmhygl_add w;
        w.setMemberCard(QStringLiteral("1001"));
        w.show();
        QApplication::processEvents();
        // Once the operator sets the date, it counts as entered and is stored.
        w.Dtpbkrq->setDate(QDate(2024, 5, 6));
        w.BtnSaveClick();
    }
    EXPECT_EQ(value(QStringLiteral("select bkrq from hyxx where hykh = '1001'")).toDate(), QDate(2024, 5, 6));
}

// Records which card the editor would have been opened for. It stands outside the test so that a
// lambda without captures can write to it.
QString g_openedFor;

TEST_F(MemberWindowsTest, PasswordCheckOpensTheEditorOnlyForTheRightPassword)
{
    exec("update hyxx set hypass = 'pw1' where hykh = '1001'");
    // Puts a recorder in place of the real editor, so that this test sees only whether and for
    // whom it would open. The hook is global and is taken out at the end.
    Tfrmhyedit_pass::setEditorOpener([](const QString &hykh) { g_openedFor = hykh; });
    kv::ScopedMessageRecorder rec;
    share::LoginOperator = QStringLiteral("收银员");
    Tfrmhyedit_pass w;
    // The window takes the card to check from its labels, which its caller fills in; the test does
    // so by hand.
    w.Lblhykh->setText(QStringLiteral("1001"));
    w.Lblhyname->setText(QStringLiteral("张三"));
    w.show();
    grab(&w, "edit-password");
    w.Edtpass->setText(QStringLiteral("wrong"));
    w.BtnOkClick();
    ASSERT_EQ(rec.sink.shown.size(), 1);
    EXPECT_EQ(rec.sink.shown[0].text, QStringLiteral("会员密码不对，请重新输入！"));
    EXPECT_EQ(rec.sink.shown[0].caption, QStringLiteral("密码错误"));
    EXPECT_TRUE(g_openedFor.isEmpty());
    // Blanks around the password do not count: with them removed, this matches the stored pw1. It
    // also shows that a password still stored as plain text is accepted.
    w.Edtpass->setText(QStringLiteral(" pw1 "));
    w.BtnOkClick();
    EXPECT_EQ(g_openedFor, QStringLiteral("1001"));
    // The check prepares the global mode for the editor, which would otherwise open for a new
    // member.
    EXPECT_FALSE(share::MemberAddMode);
    // The member without a password goes straight to the editor.
    g_openedFor.clear();
    // 1002 was seeded without a password, so the question is skipped and the opener is called at
    // once.
    openMemberEditor(nullptr, QStringLiteral("1002"), QStringLiteral("李四"));
    EXPECT_EQ(g_openedFor, QStringLiteral("1002"));
    Tfrmhyedit_pass::setEditorOpener(nullptr);
}

TEST_F(MemberWindowsTest, CardTypesWindowSelectsIntoTheEditorAndRefusesProtectedRows)
{
    kv::ScopedMessageRecorder rec;
    share::MemberAddMode = true;
    // The add window must already be open: the card types window is given no pointer to it and
    // still has to find it when a type is selected.
    Tfrmhygl_add editor;
    editor.show();
    QApplication::processEvents();

    // These three globals say which kind is wanted. With only the count card set, the window opens
    // on its third tab, index 2, with that tab's select button enabled.
    share::SelectDiscountCardType = false;
    share::SelectStoredCardType = false;
    share::SelectCountCardType = true;
    Tfrmhyk_set w;
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.PageControl1->currentIndex(), 2);
    EXPECT_TRUE(w.TBtnSelect_Jck->isEnabled());
    EXPECT_EQ(w.DBGridEh3->footerText(QStringLiteral("jckjb")), QStringLiteral("共1条记录"));
    grab(&w, "card-types");
    // Takes over the current row of the third grid. Only the count card box of the editor changes;
    // the discount box keeps 不使用.
    w.TBtnSelect_JckClick();
    EXPECT_EQ(editor.Cmbjck->currentText(), QStringLiteral("洗车卡"));
    EXPECT_EQ(editor.Cmbzkk->currentText(), QStringLiteral("不使用"));

    w.PageControl1->setCurrentIndex(0);
    w.DBGridEh1->setCurrentRow(0); // 无卡客户
    w.TBtnModify_ZkkClick();
    w.TBtnDelete_ZkkClick();
    // Each command works on the grid of its own card kind, so this one can be called while the
    // first tab is in front. The deletion is refused because member 1001 holds a 金卡.
    w.DBGridEh2->setCurrentRow(0); // 金卡, used by 张三
    w.TBtnDelete_CzkClick();
    EXPECT_EQ(rec.sink.texts(), QStringList({QStringLiteral("无卡客户是系统的默认类别，不能修改！"),
                                             QStringLiteral("无卡客户是系统默认类别，不能删除！"),
                                             QStringLiteral("该会员储值卡已经在会员库中启用，不能被删除！")}));

    // The discount editor stays open for the next level.
    share::DiscountCardAddMode = true;
    // Without a row id the editor starts empty for a new level. The stored-value editor further
    // down gets an id and loads that row.
    Tfrmhyk_set_zkk_add e(std::nullopt, &w);
    e.show();
    grab(&e, "discount-editor");
    // The blanks around the name must not be saved; the query below looks for the name without
    // them.
    e.Edtzkkmc->setText(QStringLiteral(" 金牌 "));
    e.Edtzhekou->setText(QStringLiteral("0.8"));
    e.Edtsjjf1->setText(QStringLiteral("1000"));
    e.Edtsjjf2->setText(QStringLiteral("5000"));
    rec.sink.clear();
    e.BtnSaveClick();
    EXPECT_EQ(rec.sink.texts(), QStringList({QStringLiteral("保存成功！")}));
    EXPECT_TRUE(e.isVisible());
    EXPECT_TRUE(e.Edtzkkmc->text().isEmpty());
    // The new level appears in the window behind the editor without a refresh: the default type,
    // 银卡 and the one just saved.
    EXPECT_EQ(w.DBGridEh1->footerText(QStringLiteral("zkkjb")), QStringLiteral("共3条记录"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from hyzkk where zkkjb = '金牌'")).toInt(), 1);

    Tfrmhyk_set_czk_add s(value(QStringLiteral("select id from hyczk")).toLongLong(), &w);
    s.show();
    EXPECT_EQ(s.Edtckyh_money->text(), QStringLiteral("110"));
    EXPECT_TRUE(s.Panel1->isVisibleTo(&s));
    grab(&s, "stored-editor");
}

TEST_F(MemberWindowsTest, PickerWritesIntoItsOpenerOrRefuses)
{
    QWidget opener;
    // The picker knows its opener only as a widget and finds the labels in it by object name. This
    // bare widget with the right names is therefore enough to stand in for the top-up window; a
    // renamed label would no longer be found.
    const char *labels[] = {"Lblhykh", "Lblhyname", "Lblsex", "Lblhyzt", "Lblczk_type", "Lbljck_type",
                            "Lblknye", "Lblczze", "Lblczcs", "Lblsycs", "Lblyhfs"};
    for (const char *n : labels)
        (new QLabel(&opener))->setObjectName(QLatin1String(n));
    auto *amount = new QLineEdit(&opener);
    amount->setObjectName(QStringLiteral("Edtczje"));
    opener.show();

    kv::ScopedMessageRecorder rec;
    // Tells the picker what the member is wanted for. It must be set before the picker is used,
    // because the refusal below is specific to a top-up.
    setPickOpener(PickOpener::TopUp);
    Tfrmjf_to_lp_hyselect p(&opener);
    p.show();
    QApplication::processEvents();
    EXPECT_EQ(p.DBGridEh1->rowCount(), 4);
    EXPECT_EQ(p.DBGridEh1->footerText(QStringLiteral("hyxm")), QStringLiteral("4"));
    grab(&p, "picker");
    p.Edtxm->setText(QStringLiteral("李"));
    p.BtnsearchClick();
    ASSERT_EQ(p.DBGridEh1->rowCount(), 1);
    // A double click on the stopped member 1002 is refused, and the empty label below shows that
    // nothing was written before the check.
    p.DBGridEh1DblClick(0); // stopped
    EXPECT_EQ(rec.sink.texts(), QStringList({QStringLiteral("该会员卡已停用，不能充值！")}));
    EXPECT_TRUE(opener.findChild<QLabel *>(QStringLiteral("Lblhykh"))->text().isEmpty());

    // The name is cleared so that only the initials decide; 李 and ZS together would fit nobody.
    p.Edtxm->clear();
    p.Edtpyjm->setText(QStringLiteral("ZS"));
    p.BtnsearchClick();
    ASSERT_EQ(p.DBGridEh1->rowCount(), 1);
    p.DBGridEh1DblClick(0);
    EXPECT_EQ(opener.findChild<QLabel *>(QStringLiteral("Lblhykh"))->text(), QStringLiteral("1001"));
    EXPECT_EQ(opener.findChild<QLabel *>(QStringLiteral("Lblknye"))->text(), QStringLiteral("50.00"));
    // This text is not part of the member's row. It comes from the card type 金卡, so the picker
    // looks that up too.
    EXPECT_EQ(opener.findChild<QLabel *>(QStringLiteral("Lblyhfs"))->text(), QStringLiteral("缴费100元，实际存放卡中110元"));
    // A successful pick closes the window and resets the global purpose, so a later pick does not
    // inherit this one.
    EXPECT_FALSE(p.isVisible());
    EXPECT_EQ(currentPickOpener(), PickOpener::None);
}

TEST_F(MemberWindowsTest, PickerNameSearchMatchesPercentAndUnderscoreThemselves)
{
    exec("update hyxx set hyxm = '百分%之_百' where hykh = '1001'");
    QWidget opener;
    setPickOpener(PickOpener::TopUp);
    Tfrmjf_to_lp_hyselect p(&opener);
    p.show();
    QApplication::processEvents();
    // As wildcards of a LIKE search, % would match the four members and _ any name that is not
    // empty. Finding exactly one row shows that they are taken literally; the third text is a
    // piece of the name containing both.
    for (const QString &typed : {QStringLiteral("%"), QStringLiteral("_"), QStringLiteral("分%之_")}) {
        p.Edtxm->setText(typed);
        p.BtnsearchClick();
        EXPECT_EQ(p.DBGridEh1->rowCount(), 1) << qPrintable(typed);
    }
    // These two characters both occur in the name, but with a % between them, so a search for the
    // piece as typed finds nothing.
    p.Edtxm->setText(QStringLiteral("分之"));
    p.BtnsearchClick();
    EXPECT_EQ(p.DBGridEh1->rowCount(), 0);
    // No member was picked here, so the purpose was not reset by the picker and would carry over
    // into later tests.
    setPickOpener(PickOpener::None);
}

} // namespace

namespace {

TEST_F(MemberWindowsTest, MemberListPrintsThroughItsTemplate)
{
    exec("update baseset set gs_name = '好运来'");
    kv::ScopedMessageRecorder rec;
    Tfrmhygl w;
    w.show();
    QApplication::processEvents();
    std::unique_ptr<kv::report::Report> rep = w.printReport();
    // An empty pointer means the report could not be set up; the recorded message is then added to
    // the failure so that the cause can be seen.
    ASSERT_TRUE(rep) << (rec.sink.texts().isEmpty() ? "" : rec.sink.texts().first().toStdString());
    const kv::report::PreparedReport prepared = rep->prepare();
    ASSERT_GE(prepared.pageCount(), 1);
    const QStringList texts = prepared.pageTexts(0);
    // The unit's name comes from baseset, while the label before it belongs to the printed form.
    // Together with the member's name and balance this shows that settings and list rows both
    // reach the page.
    EXPECT_TRUE(texts.contains(QStringLiteral("制表单位：好运来")));
    EXPECT_TRUE(texts.contains(QStringLiteral("张三")));
    EXPECT_TRUE(texts.contains(QStringLiteral("50.00")));
}

} // namespace

namespace {

TEST_F(MemberWindowsTest, AddWindowLeaveChecks)
{
    kv::ScopedMessageRecorder rec;
    share::MemberAddMode = true;
    Tfrmhygl_add w;
    w.show();
    QApplication::processEvents();
    // One case is a text, the check run on leaving the box, and the message expected for it. A
    // null message means that the text is accepted, so the check must return true and stay silent.
    struct C {
        QLineEdit *edit;
        const char *text;
        std::function<bool()> check;
        const char *message; // nullptr: accepted
    } cases[] = {
        {w.Edtmonth, "13", [&] { return w.EdtmonthExit(); }, "月份最大不能超过12月！"},
        {w.Edtmonth, "0", [&] { return w.EdtmonthExit(); }, "月份最小不能低于1月！"},
        {w.Edtmonth, "12", [&] { return w.EdtmonthExit(); }, nullptr},
        {w.Edtday, "32", [&] { return w.EdtdayExit(); }, "日期最大不能超过31日！"},
        {w.Edtday, "0", [&] { return w.EdtdayExit(); }, "日期最小不能低于1日！"},
        {w.Edtknye, "1.2.3", [&] { return w.EdtknyeExit(); }, "输入的不是货币型数据！请检查。"},
        {w.Edtgbf, "..", [&] { return w.EdtgbfExit(); }, "输入的数据不合法！请检查。"},
        {w.Edtgbf, "12.5", [&] { return w.EdtgbfExit(); }, nullptr},
    };
    for (const C &c : cases) {
        rec.sink.clear();
        c.edit->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(c.check(), c.message == nullptr) << c.text;
        if (c.message) {
            ASSERT_EQ(rec.sink.shown.size(), 1) << c.text;
            EXPECT_EQ(rec.sink.shown[0].text, QString::fromUtf8(c.message));
        } else {
            EXPECT_TRUE(rec.sink.shown.isEmpty()) << c.text;
        }
    }
    // A blank amount is not an error: the check accepts it and writes 0 into the box.
    w.Edtknye->setText(QStringLiteral(" "));
    EXPECT_TRUE(w.EdtknyeExit());
    EXPECT_EQ(w.Edtknye->text(), QStringLiteral("0"));
    // A birthday is typed in first, so that switching to 不管理 has something to clear. Otherwise the
    // empty boxes would prove nothing.
    w.Cmbbirth_type->setCurrentText(QStringLiteral("公历"));
    w.Edtmonth->setText(QStringLiteral("3"));
    w.Edtday->setText(QStringLiteral("5"));
    w.Cmbbirth_type->setCurrentText(QStringLiteral("不管理"));
    EXPECT_TRUE(w.Edtmonth->text().isEmpty());
    EXPECT_TRUE(w.Edtday->text().isEmpty());
}

} // namespace

namespace {

TEST_F(MemberWindowsTest, PhotoFilesAreEncodedInMemory)
{
    QTemporaryDir dir;
    QImage img(50, 60, QImage::Format_RGB32);
    img.fill(Qt::green);
    const QString bmp = dir.filePath(QStringLiteral("a.bmp"));
    // The capital extension is deliberate: the type must be recognised regardless of case, as the
    // stored jpg at the end confirms.
    const QString jpg = dir.filePath(QStringLiteral("b.JPG"));
    ASSERT_TRUE(img.save(bmp, "BMP"));
    ASSERT_TRUE(img.save(jpg, "JPG"));
    QFile f(jpg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Kept to compare with the database later. A JPEG is stored as it is, while encoding it again
    // could change its bytes.
    const QByteArray jpgBytes = f.readAll();

    exec("update hyxx set pic_type = '', pic = 'xx' where hykh = '1003'");
    kv::ScopedMessageRecorder rec;
    share::MemberAddMode = false;
    Tfrmhygl_add w;
    w.setMemberCard(QStringLiteral("1003"));
    w.show();
    QApplication::processEvents();
    EXPECT_FALSE(w.hasPhoto()); // no pic_type: no photo
    {
        // The popup's open dialog offers the picture kinds in Chinese and
        // reads Chinese throughout (Qt's texts as the till installs them).
        kvtest::ChineseQt chinese;
        // Answers the file dialog with the bitmap and notes its file kinds and any English text in
        // it. Both helpers last only for this block.
        kvtest::FileDialogWatch files(bmp);
        w.PopAddPhotoClick();
        EXPECT_EQ(files.kinds.value(0), QStringLiteral("所有图片文件 (*.jpg *.jpeg *.bmp)"));
        EXPECT_TRUE(files.english.isEmpty()) << files.english.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(w.Lblphototype->text(), QStringLiteral("select.bmp"));
    // The second file replaces the first. Lblphototype marks a chosen bitmap with select.bmp and
    // is empty for a JPEG, so a leftover mark would describe the wrong file.
    w.loadPhotoFile(jpg);
    EXPECT_TRUE(w.Lblphototype->text().isEmpty());
    w.BtnSaveClick();
    EXPECT_EQ(rec.sink.texts(), QStringList({QStringLiteral("该会员信息资料修改成功！")}));
    EXPECT_EQ(value(QStringLiteral("select pic from hyxx where hykh = '1003'")).toByteArray(), jpgBytes);
    EXPECT_EQ(value(QStringLiteral("select pic_type from hyxx where hykh = '1003'")).toString(), QStringLiteral("jpg"));
}

TEST_F(MemberWindowsTest, APhotoFileThatIsNoPictureIsRefusedInWords)
{
    // A chosen file that gives no JPEG or bitmap picture changes nothing
    // (the photo shown and its marker stay), and the operator is told which
    // file it was.
    QTemporaryDir dir;
    QImage img(40, 50, QImage::Format_RGB32);
    img.fill(Qt::blue);
    const QString bmp = dir.filePath(QStringLiteral("好照片.bmp"));
    ASSERT_TRUE(img.save(bmp, "BMP"));
    // Creates a file in the temporary folder and returns its full path. It uses EXPECT because
    // ASSERT cannot be used in a function that returns a value. The QFile closes when the lambda
    // ends, so the content is on disk before a window reads it.
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    const QString png = dir.filePath(QStringLiteral("别的图片.png"));
    ASSERT_TRUE(img.save(png, "PNG"));
    // A folder with a picture's name cannot be read as a file at all, so it gets a different
    // message from the files that can be read but hold no suitable picture.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("文件夹.jpg")));
    const QString notPicture = QStringLiteral("”不是JPEG或BMP图片，不能用作会员照片！");
    // Neither the extension nor the first bytes are enough to be accepted: there is plain text
    // named .jpg, and there are two files that only begin like a JPEG or a bitmap. The PNG is a
    // real picture, but of a kind that is not taken.
    const struct {
        QString file;
        QString text;
    } cases[] = {
        {write(QStringLiteral("会员名单.jpg"), QByteArray("张三,13800000000\n").repeated(20)),
         QStringLiteral("文件“会员名单.jpg") + notPicture},
        {write(QStringLiteral("坏图.JPEG"), QByteArray("\xFF\xD8\xFF\xE0") + QByteArray(100, '\0')),
         QStringLiteral("文件“坏图.JPEG") + notPicture},
        {write(QStringLiteral("说明.bmp"), QByteArray("BM") + QByteArray(60, 'x')),
         QStringLiteral("文件“说明.bmp") + notPicture},
        {png, QStringLiteral("文件“别的图片.png") + notPicture},
        {dir.filePath(QStringLiteral("文件夹.jpg")), QStringLiteral("无法读取照片文件“文件夹.jpg”！")},
    };

    kv::ScopedMessageRecorder rec;
    share::MemberAddMode = true;
    Tfrmhygl_add w;
    w.show();
    QApplication::processEvents();
    // A good photo comes first, so that the cases below have something to lose. Starting without
    // one, a refusal that cleared the photo would go unnoticed.
    w.loadPhotoFile(bmp);
    ASSERT_TRUE(w.hasPhoto());
    ASSERT_EQ(w.Lblphototype->text(), QStringLiteral("select.bmp"));
    const QImage shown = w.photo();
    EXPECT_TRUE(rec.sink.texts().isEmpty());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        rec.sink.clear();
        w.loadPhotoFile(c.file);
        EXPECT_EQ(rec.sink.texts(), QStringList{c.text});
        // value(0) yields an empty entry if no message was shown, so the test reports a mismatch
        // where direct indexing would go out of range.
        EXPECT_EQ(rec.sink.shown.value(0).caption, QStringLiteral("提醒"));
        // Compares the pictures by content with the copy taken before the loop. Since the window
        // is shared by the cases, a change made by one of them would also show in those after it.
        EXPECT_EQ(w.photo(), shown);
        EXPECT_EQ(w.Lblphototype->text(), QStringLiteral("select.bmp"));
    }
}

} // namespace
