// What the operator types into the business windows: every text box that a
// window saves to a column takes at most as many characters as the column
// holds, no other free-text box of those windows is unbounded, a text the
// column cannot store (an emoji) is refused at the save naming its box, and
// every tool bar command takes the Alt key of its caption.
#include "MainWinFixture.h"

#include "client/admin/OperatorWindows.h"
#include "client/admin/ReminderWindows.h"
#include "client/admin/SettingsWindows.h"
#include "client/core/LoginNetSet.h"
#include "client/core/ColumnLimits.h"
#include "client/goods/CategoryWindow.h"
#include "client/goods/GoodsEditor.h"
#include "client/goods/GoodsWindow.h"
#include "client/goods/PickLists.h"
#include "client/goods/StockWindows.h"
#include "client/members/CardDialogs.h"
#include "client/members/CardTypesWindow.h"
#include "client/members/MemberCommon.h"
#include "client/members/MemberEditor.h"
#include "client/members/MemberInfoWindows.h"
#include "client/members/MemberWindow.h"
#include "client/members/SettingsListWindows.h"
#include "client/purchasing/NewGoods.h"
#include "client/purchasing/SlipDialogs.h"
#include "client/purchasing/SlipEntry.h"
#include "client/purchasing/SlipLists.h"
#include "client/purchasing/SupplierWindows.h"
#include "client/purchasing/SupplyQuery.h"
#include "client/reports/PurchaseQuery.h"
#include "client/reports/QueryWindows.h"
#include "client/sales/BillEdit.h"
#include "client/sales/CheckoutDialogs.h"
#include "client/sales/CheckoutWindow.h"
#include "client/sales/CountUseWindow.h"
#include "client/sales/ExchangeRecords.h"
#include "client/sales/ExchangeWindow.h"
#include "client/sales/GiftCatalogue.h"
#include "client/sales/MemberReturn.h"
#include "client/sales/PointsRulesWindows.h"
#include "client/sales/TopUpWindow.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QSqlQuery>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace kvtest;
using namespace kv::admin;
using namespace kv::goods;
using namespace kv::members;
using namespace kv::purchasing;
using namespace kv::reports;
using namespace kv::sales;

namespace {

// The name a box goes by: its own, or that of the combo box it belongs to.
QString boxName(const QWidget *w)
{
    // An editable combo box has a QLineEdit of its own as a child, and that child does not carry
    // the name the tables below use. Going by the parent lets "Cmbhyzt" find the line edit inside
    // that combo box.
    if (auto *c = qobject_cast<const QComboBox *>(w->parentWidget()))
        return c->objectName();
    return w->objectName();
}

// One text box tied to the column it is saved to. Both box tests run from these rows: the first
// reads the column's width, the second checks the refusal message and that the table stays
// untouched.
struct Saved {
    const char *box;
    const char *column;  // "table.column"
    const char *caption; // the box's name in the refusal of a character
    // Null means the window's own button. "Edtsoftname" is such an exception: BitBtn3 saves it,
    // while the other boxes of Tfrmsystemset go through BtnXiaoPiao_Save.
    const char *save = nullptr; // the button that saves it, when not the window's
};

// One window with everything the tests need to open and save it. Rows are filled in member order,
// so a row that names another save button must also give its lookups, even as an empty list.
struct WindowBoxes {
    const char *window;
    // Builds a new window at each call and hands it over to the caller. Some of these functions
    // hold the fixture or raw pointers to its list windows, so they must not be called after
    // TearDown.
    std::function<QDialog *()> make;
    QList<Saved> saved;
    // Free-text boxes that save nothing (searches, look-ups of a row).
    QStringList lookups;
    const char *save = "BtnSave"; // the button that saves the window
};

// Opens the business windows one at a time against the test database. While a window is up, a
// timer rejects every other modal dialog, so that nothing waits for an operator.
class WindowInputsTest : public MainWinTest {
protected:
    void SetUp() override
    {
        // A failed ASSERT in the base SetUp only leaves that function and not this one. The check
        // for a fatal failure keeps the lines after it from working without a prepared database.
        MainWinTest::SetUp();
        if (HasFatalFailure())
            return;
        kv::members::setDatabase(db);
        kv::client::clearColumnLimits();
        // Windows that open further windows while they are shown get them
        // closed again.
        poll = std::make_unique<QTimer>();
        // The timer also fires inside the nested event loop of a modal dialog. That is what gets
        // the test out of an exec() that would otherwise never return.
        poll->setInterval(5);
        // With no modal widget the cast gives null and nothing happens. The window under test may
        // itself be modal, so it is told apart by its pointer in `shown`.
        QObject::connect(poll.get(), &QTimer::timeout, [this] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (d && d != shown)
                d->QDialog::done(QDialog::Rejected);
        });
        // Started last, once the handler is connected. It runs for the whole test, so dialogs
        // opened by a save are rejected as well as those opened while a window comes up.
        poll->start();
    }
    void TearDown() override
    {
        // The timer goes first because its handler uses this fixture. The list windows follow
        // while the database is still set. Left to the destructor, they would outlive both
        // clearDatabase and the base TearDown.
        poll.reset();
        category.reset();
        units.reset();
        specs.reset();
        items.reset();
        reminders.reset();
        occupations.reset();
        idTypes.reset();
        interests.reset();
        gifts.reset();
        checkout.reset();
        memberReturn.reset();
        share::clearOpenerFlags();
        kv::members::clearDatabase();
        kv::client::clearColumnLimits();
        MainWinTest::TearDown();
    }

    // Characters "table.column" holds, read from the database's description.
    int width(const QString &tableColumn)
    {
        // A name without a dot leaves the second part empty, which matches no column and so gives
        // 0, as does a column that is not text. The caller treats 0 as a mistake in the table of
        // windows.
        const QStringList tc = tableColumn.split(QLatin1Char('.'));
        // The length counts characters and not bytes, which is what a box's limit is compared
        // with. database() keeps a table of the same name in another schema out of the result.
        return kv::db::scalar(db,
                              QStringLiteral("select character_maximum_length from information_schema.columns "
                                             "where table_schema = database() and table_name = ? and column_name = ?"),
                              {tc.value(0), tc.value(1)})
            .toInt();
    }

    // The table's checksum: unchanged when nothing was written to it.
    QString checksum(const QString &table)
    {
        // A table name cannot be bound as a parameter, so it is put into the statement itself. The
        // names come from the fixed rows of windowTable.
        QSqlQuery q = kv::db::query(db);
        if (!kv::db::exec(q, QStringLiteral("checksum table `%1`").arg(table)) || !q.next())
            return QStringLiteral("unreadable");
        // The statement answers with the table's name in column 0 and the checksum in column 1.
        return q.value(1).toString();
    }

    // Makes a window, shows it and lets its pending events run, so the caller gets it settled and
    // with further dialogs closed. The caller owns the result, and the window goes when that
    // pointer does.
    std::unique_ptr<QDialog> show(const std::function<QDialog *()> &make)
    {
        std::unique_ptr<QDialog> w(make());
        // Set before the window is shown: its own show may start an event loop in which the timer
        // fires, and the timer would then reject the very window under test.
        shown = w.get();
        w->show();
        QApplication::processEvents();
        return w;
    }


    // Every window with a text box saved to a column: the boxes, their
    // columns and names, and the command that saves them.
    std::vector<WindowBoxes> windowTable()
    {
        // The reminder editor opens an existing row, so one is put in first. Its id is read back
        // here and captured by value in the Tfrmsjtx_edit row.
        exec(QStringLiteral("insert into sjtx (hykh, txlx, txfs, txnr) values ('0000', 0, 0, '提醒')"));
        const qint64 reminder = kv::db::scalar(db, QStringLiteral("select max(id) from sjtx")).toLongLong();
        // Owners of the editors that are opened from a list.
        category = std::make_unique<Tfrmsplb>();
        units = std::make_unique<Tfrmjldw>();
        specs = std::make_unique<Tfrmggmc>();
        items = std::make_unique<Tfrmszlx_set>();
        reminders = std::make_unique<Tfrmsjtx>();
        occupations = std::make_unique<Tfrmhyzy_set>();
        idTypes = std::make_unique<Tfrmhyzjlx_set>();
        interests = std::make_unique<Tfrmhyxqah_set>();
        gifts = std::make_unique<Tfrmlpset>();
        checkout = std::make_unique<Tfrmhyxf>();
        memberReturn = std::make_unique<Tfrmhyth>();

        // Each column is the one this window writes, not the list a choice comes from. The
        // occupation is thus measured against hyxx.hyzy here, while the occupation editor's own
        // box is measured against hyzy.hyzy.
        const QList<Saved> member = {
            {"Edthykh", "hyxx.hykh", "会员卡号"},     {"Edthyxm", "hyxx.hyxm", "会员姓名"},
            {"Edtpyjm", "hyxx.pyjm", "拼音简码"},     {"Edtmobile", "hyxx.mobile", "联系电话"},
            {"Edtzjhm", "hyxx.zjhm", "证件号码"},     {"Edtemail", "hyxx.email", "电子邮件"},
            {"Edtlxdz", "hyxx.lxdz", "联系地址"},     {"Edtbz", "hyxx.bz", "备注信息"},
            {"Edtjsr", "hyxx.jsr", "介绍人"},         {"Cmbhyzt", "hyxx.hyzt", "会员状态"},
            {"Cmbzkk", "hyxx.zkk", "折扣卡"},         {"Cmbczk", "hyxx.czk", "储值卡"},
            {"Cmbjck", "hyxx.jck", "计次卡"},         {"Cmbhyxb", "hyxx.hyxb", "性别"},
            {"Cmbbirth_type", "hyxx.birth_type", "会员生日"}, {"Cmbhyzy", "hyxx.hyzy", "会员职业"},
            {"Cmbzjlx", "hyxx.zjlx", "证件类型"},     {"Cmbxqah", "hyxx.xqah", "兴趣爱好"}};
        // Shared by the goods editor and the new-goods window of purchasing. The category box is
        // measured against splb, so the refusal test also watches splb for that box and kcxx for
        // the others.
        const QList<Saved> goods = {
            {"Edtspbh", "kcxx.bh", "商品编号"},   {"Edtspmc", "kcxx.spmc", "商品名称"}, {"Edtpyjm", "kcxx.pyjm", "拼音简码"},
            {"Edtbarcode", "kcxx.sptm", "条形码"}, {"Edtspgg", "kcxx.spgg", "商品规格"}, {"Edtdw", "kcxx.dw", "单位"},
            {"Edtbz", "kcxx.bz", "备注"},         {"Edtlb", "splb.lb_name", "所属类别"}};
        // Shared by Tfrmghsxx_add and Tfrmaddghs, which are held to the same boxes, columns and
        // names.
        const QList<Saved> supplier = {
            {"Edtghsmc", "ghsxx.ghsmc", "供货商名称"}, {"Edtpyjm", "ghsxx.pyjm", "拼音简码"},
            {"Edtlxr", "ghsxx.lxr", "联系人"},         {"Edtphone", "ghsxx.dh", "电话"},
            {"Edtfax", "ghsxx.cz", "传真"},            {"Edtbankid", "ghsxx.yhzh", "银行帐号"},
            {"Edtaddress", "ghsxx.lxdz", "联系地址"}};
        // The least a line needs here to be opened for editing: an id, a name and a quantity of
        // one. It is captured by value, since this local is gone by the time the window is made.
        kv::sales::SaleLine saleLine;
        saleLine.spid = QStringLiteral("0001");
        saleLine.spmc = QStringLiteral("可乐");
        saleLine.sl = 1;
        kv::gifts::ReturnLine returnLine;
        returnLine.spid = QStringLiteral("0001");
        returnLine.spmc = QStringLiteral("可乐");

        // Nothing in the rows is built yet. The first test calls each function once, the second
        // once for every saved box, so a function must work when called repeatedly.
        return {
            // members
            {"Tfrmhygl_add",
             [] {
                 // Set inside the function and not once beforehand, because the flag is global and
                 // the editor is made anew for each of its boxes.
                 share::MemberAddMode = true; // a new member: nothing to read first
                 return new Tfrmhygl_add;
             },
             member, {}},
            {"Tfrmhyk_set_zkk_add", [] { return new Tfrmhyk_set_zkk_add(std::nullopt); },
             {{"Edtzkkmc", "hyzkk.zkkjb", "折扣卡名称"}}, {}},
            {"Tfrmhyk_set_czk_add", [] { return new Tfrmhyk_set_czk_add(std::nullopt); },
             {{"Edtczkmc", "hyczk.czkjb", "储值卡名称"}}, {}},
            {"Tfrmhyk_set_jck_add", [] { return new Tfrmhyk_set_jck_add(std::nullopt); },
             {{"Edtjckmc", "hyjck.jckjb", "计次卡名称"}}, {}},
            {"Tfrmhyzy_set_add", [this] { return new Tfrmhyzy_set_add(occupations.get(), true); },
             {{"Edtzymc", "hyzy.hyzy", "会员职业"}, {"Edtpyjm", "hyzy.pyjm", "拼音简码"}}, {}},
            {"Tfrmhyzjlx_set_add", [this] { return new Tfrmhyzjlx_set_add(idTypes.get(), true); },
             {{"Edtzjlx", "hyzjlx.zjmc", "证件类型"}, {"Edtpyjm", "hyzjlx.pyjm", "拼音简码"}}, {}},
            {"Tfrmhyxqah_set_add", [this] { return new Tfrmhyxqah_set_add(interests.get(), true); },
             {{"Edtxqah", "hyxqah.xqah", "兴趣爱好"}, {"Edtpyjm", "hyxqah.pyjm", "拼音简码"}}, {}},
            {"Tfrmhyhk_bk", [] { return new Tfrmhyhk_bk; }, {{"EdtNewHykh", "hyxx.hykh", "新会卡号"}}, {}},
            // goods
            {"Tfrmspzl_add", [] { return new Tfrmspzl_add; }, goods, {}},
            {"Tfrmsplb_add", [this] { return new Tfrmsplb_add(category->TreeView1); },
             {{"Edtlbmc", "splb.lb_name", "类别名称"}, {"Edtpyjm", "splb.pyjm", "拼音简码"}}, {}},
            {"Tfrmjldw_add", [this] { return new Tfrmjldw_add(units.get()); }, {{"Edtjldw", "jldw.dwmc", "计量单位名称"}}, {}},
            {"Tfrmggmc_add", [this] { return new Tfrmggmc_add(specs.get()); }, {{"Edtggmc", "ggdw.ggmc", "规格名称"}}, {}},
            // purchasing
            {"Tfrmghsxx_add", [] { return new Tfrmghsxx_add; }, supplier, {}},
            {"Tfrmaddghs", [] { return new Tfrmaddghs; }, supplier, {}},
            {"Tfrmcgrk", [] { return new Tfrmcgrk; },
             {{"Edtbz", "rkd.bz", "备注"}, {"Cmbgys", "ghsxx.ghsmc", "供货商"}}, {}, "BtnSure"},
            {"Tfrmcgth", [] { return new Tfrmcgth; },
             {{"Edtbz", "thd.bz", "备注"}, {"Cmbgys", "ghsxx.ghsmc", "供货商"}}, {}, "BtnSure"},
            {"Tfrmcgrk_new_add", [] { return new Tfrmcgrk_new_add; }, goods, {}},
            {"Tfrmghsyfk_fk", [] { return new Tfrmghsyfk_fk; }, {{"Edtbz", "ghsyfkinfo.bz", "备注"}}, {}, "Btnok"},
            {"Tfrmghsysk_sk", [] { return new Tfrmghsysk_sk; }, {{"Edtbz", "ghsytkinfo.bz", "备注"}}, {}, "Btnok"},
            // sales
            {"Tfrmhyxf", [] { return new Tfrmhyxf; }, {{"Edtmemo", "xfxx.bz", "备注"}}, {}},
            {"Tfrmhyxf_jck", [] { return new Tfrmhyxf_jck; }, {{"Edtmemo", "xfxx.bz", "备注"}}, {}, "Btnok"},
            {"Tfrmhyxf_edit", [this, saleLine] { return new Tfrmhyxf_edit(checkout.get(), 1, saleLine); },
             {{"Edtmxbz", "xfsp.mxbz", "明细备注"}}, {}, "Btnok"},
            {"Tfrmhychongzhi", [] { return new Tfrmhychongzhi; }, {{"Edtbz", "chongzhi.bz", "备注"}}, {}},
            {"Tfrmlpset_add", [this] { return new Tfrmlpset_add(gifts.get()); },
             {{"Edtspid", "dhsp.spid", "商品编号"}, {"Edtspmc", "dhsp.spmc", "商品名称"}, {"Edtpyjm", "dhsp.pyjm", "拼音简码"},
              {"Edtbarcode", "dhsp.sptm", "条形码"}, {"Edtbz", "dhsp.bz", "备注"}},
             {}},
            {"Tfrmhyth", [] { return new Tfrmhyth; }, {{"Edtmemo", "xfxx.bz", "备注"}}, {}},
            {"Tfrmhyth_edit", [this, returnLine] { return new Tfrmhyth_edit(memberReturn.get(), returnLine); },
             {{"Edtmxbz", "xfsp.mxbz", "明细备注"}}, {}, "Btnok"},
            {"Tfrmhyxf_sp_edit", [] { return new Tfrmhyxf_sp_edit; },
             {{"Edtczy", "xfxx.czy", "收银员"}, {"Edtmemo", "xfxx.bz", "备注"}}, {}},
            {"Tfrmjf_to_lp", [] { return new Tfrmjf_to_lp; }, {}, {}},
            // reports
            {"Tfrmszlx_set_add", [this] { return new Tfrmszlx_set_add(items.get()); },
             {{"Edtszxm", "szlx.szxm", "收支项目"}}, {}},
            {"Tfrmshouru_zhichu", [] { return new Tfrmshouru_zhichu; }, {{"Edtbz", "szjl.bz", "备注"}}, {}, "Btnok"},
            // administration
            {"Tfrmsetquanxian_add", [] { return new Tfrmsetquanxian_add; },
             {{"UserEdt", "operator.czy", "操作员名"}}, {}, "AddBtn"},
            {"Tfrmsystemset", [] { return new Tfrmsystemset; },
             {{"CmbPrinters", "baseset.print_name", "默认打印机"},
              {"Edttitle_1", "baseset.printtitle", "首行文字一"},
              {"Edttitle_2", "baseset.printtitle2", "首行文字二"},
              {"Edtend_1", "baseset.printend1", "结束行一"},
              {"Edtend_2", "baseset.printend2", "结束行二"},
              {"Edtsoftname", "baseset.softname", "软件名称设置", "BitBtn3"}},
             {}, "BtnXiaoPiao_Save"},
            {"Tfrmgsxx", [] { return new Tfrmgsxx; },
             {{"GsNameEdt", "baseset.gs_name", "公司名称"}, {"FrEdt", "baseset.gs_fr", "法人代表"},
              {"PhoneEdt", "baseset.gs_dh", "联系电话"}, {"AddressEdt", "baseset.gs_dz", "公司地址"}},
             {}, "SureBtn"},
            {"Tfrmsjtx_add", [this] { return new Tfrmsjtx_add(reminders.get()); },
             {{"Edttxnr", "sjtx.txnr", "提醒内容"}}, {QStringLiteral("Edthykh")}, "BtnOk"},
            {"Tfrmsjtx_edit", [reminder] { return new Tfrmsjtx_edit(reminder); },
             {{"Edttxnr", "sjtx.txnr", "提醒内容"}, {"Edtlxjg", "sjtx.lxjg", "联系结果"}}, {}, "BtnOk"},
        };
    }

    std::unique_ptr<Tfrmsplb> category;
    // The editors receive raw pointers to these list windows, or to a widget inside one. They are
    // therefore held by the fixture and stay alive until TearDown, longer than any editor a test
    // opens.
    std::unique_ptr<Tfrmjldw> units;
    std::unique_ptr<Tfrmggmc> specs;
    std::unique_ptr<Tfrmszlx_set> items;
    std::unique_ptr<Tfrmsjtx> reminders;
    std::unique_ptr<Tfrmhyzy_set> occupations;
    std::unique_ptr<Tfrmhyzjlx_set> idTypes;
    std::unique_ptr<Tfrmhyxqah_set> interests;
    std::unique_ptr<Tfrmlpset> gifts;
    std::unique_ptr<Tfrmhyxf> checkout;
    std::unique_ptr<Tfrmhyth> memberReturn;

    std::unique_ptr<QTimer> poll;
    // Only compared and never followed, so it may keep the address of a window that is already
    // gone until the next show().
    QDialog *shown = nullptr;
};

} // namespace

// Checks both directions: every listed box has exactly its column's width, and every other box
// that takes free text has some limit or is listed as a look-up. A new box without a limit
// therefore fails here.
TEST_F(WindowInputsTest, TextBoxesTakeNoMoreThanTheColumnTheyAreSavedTo)
{
    const std::vector<WindowBoxes> windows = windowTable();
    for (const WindowBoxes &w : windows) {
        SCOPED_TRACE(w.window);
        const std::unique_ptr<QDialog> d = show(w.make);
        QHash<QString, QWidget *> boxes;
        // A spin box also contains a line edit, but it takes numbers within the spin box's own
        // range, so it is left out.
        for (QLineEdit *e : d->findChildren<QLineEdit *>())
            if (!qobject_cast<QAbstractSpinBox *>(e->parentWidget()))
                boxes.insert(boxName(e), e);
        for (QPlainTextEdit *e : d->findChildren<QPlainTextEdit *>())
            boxes.insert(e->objectName(), e);

        // Look-ups start out as listed, which exempts them from the last loop. "Edthykh" of
        // Tfrmsjtx_add passes this way without being held to a column.
        QSet<QString> listed(w.lookups.begin(), w.lookups.end());
        for (const Saved &s : w.saved) {
            const QString name = QLatin1String(s.box);
            listed.insert(name);
            const int n = width(QLatin1String(s.column));
            // Stops at a misspelt or non-text column. Otherwise the comparison below would demand
            // a limit of 0 from the box.
            ASSERT_GT(n, 0) << s.column;
            QWidget *box = boxes.value(name);
            ASSERT_NE(box, nullptr) << "no box " << s.box;
            if (auto *e = qobject_cast<QLineEdit *>(box)) {
                // Equal, not merely at most: a lower limit would keep the operator from entering
                // text the column has room for.
                EXPECT_EQ(e->maxLength(), n) << s.box << " saved to " << s.column;
            } else if (auto *t = qobject_cast<QPlainTextEdit *>(box)) {
                // Pasted in whole and typed on at the end: the column's
                // characters stay, the rest is dropped.
                t->setPlainText(QString(n + 40, QLatin1Char('x')));
                // For a column of 50 characters, 90 go in and 50 must be left.
                EXPECT_EQ(t->toPlainText().size(), n) << s.box;
                // The box is full now. Typing at the end with letters other than x shows that the
                // new characters are dropped and do not push out older ones.
                t->moveCursor(QTextCursor::End);
                t->insertPlainText(QStringLiteral("yz"));
                EXPECT_EQ(t->toPlainText().size(), n) << s.box;
                EXPECT_FALSE(t->toPlainText().contains(QLatin1Char('y')));
            }
        }
        // Any other box the operator can type free text into is bounded or
        // listed as one that saves nothing.
        for (auto it = boxes.cbegin(); it != boxes.cend(); ++it) {
            // A disabled box cannot be typed into, so it needs no limit in the state the window
            // opens in.
            if (listed.contains(it.key()) || !it.value()->isEnabled())
                continue;
            if (auto *e = qobject_cast<QLineEdit *>(it.value())) {
                // Read-only boxes, boxes that hide their input and boxes with a validator do not
                // count as free text.
                if (e->isReadOnly() || e->echoMode() != QLineEdit::Normal || e->validator())
                    continue;
                // 32767 is the limit a QLineEdit has when none was set, so anything below it shows
                // that a limit was chosen. Which one is not checked, as no column is known for the
                // box.
                EXPECT_LT(e->maxLength(), 32767)
                    << "box " << it.key().toStdString() << " takes any length: limit it to its column";
            } else if (auto *t = qobject_cast<QPlainTextEdit *>(it.value())) {
                // QPlainTextEdit has no maximum length of its own, so the limit is asked of the
                // client's helper, where a positive number means one is set.
                if (!t->isReadOnly())
                    EXPECT_GT(kv::client::maxLengthOf(t), 0)
                        << "text area " << it.key().toStdString() << " takes any length: limit it to its column";
            }
        }
    }
}

// Puts an emoji into one box at a time and saves. The save must give one warning naming that box,
// put the focus there, keep the window open and leave the table as it was.
TEST_F(WindowInputsTest, TextsTheColumnCannotStoreAreRefusedAtTheSaveNamingTheirBox)
{
    // An emoji lies outside the Basic Multilingual Plane: the database's
    // character set has no room for it.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    for (const WindowBoxes &w : windowTable()) {
        SCOPED_TRACE(w.window);
        for (const Saved &s : w.saved) {
            SCOPED_TRACE(s.box);
            // A new window for every box, so that the text left by one refusal cannot cause the
            // next. The member editor is opened 18 times this way.
            const std::unique_ptr<QDialog> d = show(w.make);
            QWidget *box = nullptr;
            // The name alone could also fit a widget of another kind, so the type is checked too.
            // For a combo box this finds the box itself and not the line edit inside it.
            for (QWidget *c : d->findChildren<QWidget *>())
                if (c->objectName() == QLatin1String(s.box)
                    && (qobject_cast<QLineEdit *>(c) || qobject_cast<QComboBox *>(c) || qobject_cast<QPlainTextEdit *>(c)))
                    box = c;
            ASSERT_NE(box, nullptr);
            // Typed or pasted in at the cursor, after what the box holds.
            QString typed;
            if (auto *c = qobject_cast<QComboBox *>(box)) {
                // Only an editable combo box has a line edit, so this also requires that the
                // operator can type into every combo box listed.
                ASSERT_NE(c->lineEdit(), nullptr);
                c->lineEdit()->clear();
                c->lineEdit()->insert(emoji);
                typed = c->currentText();
            } else if (auto *e = qobject_cast<QLineEdit *>(box)) {
                e->clear();
                e->insert(emoji);
                typed = e->text();
            } else if (auto *t = qobject_cast<QPlainTextEdit *>(box)) {
                t->clear();
                // The emoji stands on the second line, so a check that looked at the first line
                // alone would miss it.
                t->insertPlainText(QStringLiteral("第一行\n") + emoji);
                typed = t->toPlainText();
            }
            // The emoji takes two UTF-16 units, so a box limited to one could not hold it. The
            // save would then have nothing to refuse, and the checks below would prove nothing.
            ASSERT_TRUE(typed.contains(emoji)) << "the box does not take the character";

            const QString table = QString::fromLatin1(s.column).section(QLatin1Char('.'), 0, 0);
            // Taken once the window is open and just before the click, so that only what the save
            // writes can change it. The messages are cleared at the same point for the same
            // reason.
            const QString before = checksum(table);
            rec->sink.clear();
            auto *save = d->findChild<QAbstractButton *>(QLatin1String(s.save ? s.save : w.save));
            ASSERT_NE(save, nullptr);
            // The click runs the save before it returns. On a disabled button it does nothing,
            // which then shows as a missing message.
            save->click();
            QApplication::processEvents();

            // Joining the messages checks their number along with the text: a second message would
            // add "|" and more text, and no message would give an empty string.
            EXPECT_EQ(texts().join(QLatin1Char('|')).toStdString(),
                      kv::client::unstorableTextMessage(QString::fromUtf8(s.caption)).toStdString());
            // The comparison above does not stop the test when it fails, so the list may be empty
            // here and first() must not be called on it.
            if (!rec->sink.shown.isEmpty()) {
                EXPECT_EQ(rec->sink.shown.first().caption, QStringLiteral("提示"));
                EXPECT_EQ(rec->sink.shown.first().icon, kv::MsgIcon::Warning);
            }
            // The window's own focus widget is asked, which is known even when the window is not
            // the active one. With a combo box the focus may lie on the line edit inside it, so a
            // descendant counts as well.
            QWidget *focus = d->focusWidget();
            EXPECT_TRUE(focus && (focus == box || box->isAncestorOf(focus)))
                << "focus on " << (focus ? focus->objectName().toStdString() : std::string("nothing"));
            // The window has to stay open so that the operator can correct the text instead of
            // entering everything again.
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(checksum(table), before)
                << "written to " << s.column;
        }
    }
}

TEST_F(WindowInputsTest, ToolBarCommandsTakeTheAltKeyOfTheirCaption)
{
    // A tool button made from an action shows the caption without its "&"
    // and gets no Alt key of its own: the action must carry it.
    const std::pair<const char *, std::function<QDialog *()>> windows[] = {
        {"Tfrmhygl", [] { return new Tfrmhygl; }},
        {"Tfrmhyjfinfo", [] { return new Tfrmhyjfinfo; }},
        {"Tfrmhyzy_set", [] { return new Tfrmhyzy_set; }},
        {"Tfrmspzl_alert", [] { return new Tfrmspzl_alert; }},
        {"Tfrmjldw", [] { return new Tfrmjldw; }},
        {"Tfrmspzl", [] { return new Tfrmspzl; }},
        {"Tfrmghsxx", [] { return new Tfrmghsxx; }},
        {"Tfrmcgrk_manage", [] { return new Tfrmcgrk_manage; }},
        {"Tfrmcgth_manage", [] { return new Tfrmcgth_manage; }},
        {"Tfrmghsyfk", [] { return new Tfrmghsyfk; }},
        {"Tfrmghsysk", [] { return new Tfrmghsysk; }},
        {"Tfrmhychongzhi_info", [] { return new Tfrmhychongzhi_info; }},
        {"Tfrmshouru_zhichu_info", [] { return new Tfrmshouru_zhichu_info; }},
        {"Tfrmszlx_set", [] { return new Tfrmszlx_set; }},
        {"Tfrmsjtx", [] { return new Tfrmsjtx; }},
        {"Tfrmlpset", [] { return new Tfrmlpset; }},
        {"Tfrmjf_to_lp_search", [] { return new Tfrmjf_to_lp_search; }},
    };
    for (const auto &[name, make] : windows) {
        SCOPED_TRACE(name);
        // The window must be shown before its buttons are looked at, since the checks below depend
        // on what is visible.
        const std::unique_ptr<QDialog> d = show(make);
        QStringList keys;
        int commands = 0;
        for (QToolBar *bar : d->findChildren<QToolBar *>()) {
            for (QAction *a : bar->actions()) {
                // A button placed on the bar as a widget keeps its own text
                // and key; a button made from an action shows the action's.
                const auto *b = qobject_cast<const QAbstractButton *>(bar->widgetForAction(a));
                const auto *made = qobject_cast<const QToolButton *>(b);
                // Leaves b null for a button the bar made from the action, so text and key are
                // then read from the action. A widget that is no button gives null too, and is
                // passed over below if its action has no caption with "&".
                if (made && made->defaultAction() == a)
                    b = nullptr;
                const QString text = b ? b->text() : a->text();
                if (a->isSeparator() || !a->isVisible() || !text.contains(QLatin1Char('&')))
                    continue;
                ++commands;
                // Derives the key from the caption: one containing "(&A)" gives Alt+A.
                const QKeySequence expected = QKeySequence::mnemonic(text);
                const QKeySequence got = b ? b->shortcut() : a->shortcut();
                EXPECT_EQ(got, expected) << text.toStdString();
                // The key actually set is kept, not the expected one, because the check for
                // duplicates below is about what the window really reacts to.
                keys << got.toString();
            }
        }
        // Without this, a window whose bar had no caption with an Alt key would pass with nothing
        // checked.
        EXPECT_GT(commands, 0);
        // No other button of the window takes one of those keys: two
        // owners of a key make it do nothing.
        for (QAbstractButton *b : d->findChildren<QAbstractButton *>()) {
            const auto *made = qobject_cast<const QToolButton *>(b);
            // Buttons made from actions and those directly on a tool bar are left out, as the loop
            // above has dealt with the bars; adding them again would look like a clash. Hidden
            // buttons and those without a key are left out too.
            if ((made && made->defaultAction()) || !b->isVisibleTo(d.get()) || b->shortcut().isEmpty()
                || qobject_cast<QToolBar *>(b->parentWidget()))
                continue;
            keys << b->shortcut().toString();
        }
        // The set drops repeats, so the sizes differ when a key occurs twice: Alt+A, Alt+S, Alt+A
        // makes three keys but two distinct ones. The failure prints the whole list.
        const QSet<QString> distinct(keys.begin(), keys.end());
        EXPECT_EQ(distinct.size(), keys.size()) << keys.join(QLatin1Char(' ')).toStdString();
    }
}
