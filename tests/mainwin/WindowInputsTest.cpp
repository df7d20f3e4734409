// What the operator types into the business windows: every text box that a
// window saves to a column takes at most as many characters as the column
// holds, no other free-text box of those windows is unbounded, and every
// tool bar command takes the Alt key of its caption.
#include "MainWinFixture.h"

#include "client/admin/OperatorWindows.h"
#include "client/admin/ReminderWindows.h"
#include "client/admin/SettingsWindows.h"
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
#include <QComboBox>
#include <QDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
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

class WindowInputsTest : public MainWinTest {
protected:
    void SetUp() override
    {
        MainWinTest::SetUp();
        if (HasFatalFailure())
            return;
        kv::members::setDatabase(db);
        kv::client::clearColumnLimits();
        // Windows that open further windows while they are shown get them
        // closed again.
        poll = std::make_unique<QTimer>();
        poll->setInterval(5);
        QObject::connect(poll.get(), &QTimer::timeout, [this] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (d && d != shown)
                d->QDialog::done(QDialog::Rejected);
        });
        poll->start();
    }
    void TearDown() override
    {
        poll.reset();
        kv::members::clearDatabase();
        kv::client::clearColumnLimits();
        MainWinTest::TearDown();
    }

    // Characters "table.column" holds, read from the database's description.
    int width(const QString &tableColumn)
    {
        const QStringList tc = tableColumn.split(QLatin1Char('.'));
        return kv::db::scalar(db,
                              QStringLiteral("select character_maximum_length from information_schema.columns "
                                             "where table_schema = database() and table_name = ? and column_name = ?"),
                              {tc.value(0), tc.value(1)})
            .toInt();
    }

    std::unique_ptr<QDialog> show(const std::function<QDialog *()> &make)
    {
        std::unique_ptr<QDialog> w(make());
        shown = w.get();
        w->show();
        QApplication::processEvents();
        return w;
    }

    std::unique_ptr<QTimer> poll;
    QDialog *shown = nullptr;
};

// The name a box goes by: its own, or that of the combo box it belongs to.
QString boxName(const QWidget *w)
{
    if (auto *c = qobject_cast<const QComboBox *>(w->parentWidget()))
        return c->objectName();
    return w->objectName();
}

struct Saved {
    const char *box;
    const char *column;   // "table.column"
};

struct WindowBoxes {
    const char *window;
    std::function<QDialog *()> make;
    QList<Saved> saved;
    // Free-text boxes that save nothing (searches, look-ups of a row).
    QStringList lookups;
};

} // namespace

TEST_F(WindowInputsTest, TextBoxesTakeNoMoreThanTheColumnTheyAreSavedTo)
{
    exec(QStringLiteral("insert into sjtx (hykh, txlx, txfs, txnr) values ('0000', 0, 0, '提醒')"));
    const qint64 reminder = kv::db::scalar(db, QStringLiteral("select max(id) from sjtx")).toLongLong();
    // Owners of the editors that are opened from a list.
    auto category = std::make_unique<Tfrmsplb>();
    auto units = std::make_unique<Tfrmjldw>();
    auto specs = std::make_unique<Tfrmggmc>();
    auto items = std::make_unique<Tfrmszlx_set>();
    auto reminders = std::make_unique<Tfrmsjtx>();
    auto occupations = std::make_unique<Tfrmhyzy_set>();
    auto idTypes = std::make_unique<Tfrmhyzjlx_set>();
    auto interests = std::make_unique<Tfrmhyxqah_set>();
    auto gifts = std::make_unique<Tfrmlpset>();

    const QList<Saved> member = {
        {"Edthykh", "hyxx.hykh"}, {"Edthyxm", "hyxx.hyxm"},   {"Edtpyjm", "hyxx.pyjm"},
        {"Edtmobile", "hyxx.mobile"}, {"Edtzjhm", "hyxx.zjhm"}, {"Edtemail", "hyxx.email"},
        {"Edtlxdz", "hyxx.lxdz"},   {"Edtbz", "hyxx.bz"},       {"Edtjsr", "hyxx.jsr"},
        {"Cmbhyzt", "hyxx.hyzt"},   {"Cmbzkk", "hyxx.zkk"},     {"Cmbczk", "hyxx.czk"},
        {"Cmbjck", "hyxx.jck"},     {"Cmbhyxb", "hyxx.hyxb"},   {"Cmbbirth_type", "hyxx.birth_type"},
        {"Cmbhyzy", "hyxx.hyzy"},   {"Cmbzjlx", "hyxx.zjlx"},   {"Cmbxqah", "hyxx.xqah"}};
    const QList<Saved> goods = {{"Edtspbh", "kcxx.bh"},   {"Edtspmc", "kcxx.spmc"}, {"Edtpyjm", "kcxx.pyjm"},
                                {"Edtbarcode", "kcxx.sptm"}, {"Edtspgg", "kcxx.spgg"}, {"Edtdw", "kcxx.dw"},
                                {"Edtbz", "kcxx.bz"},     {"Edtlb", "splb.lb_name"}};
    const QList<Saved> supplier = {{"Edtghsmc", "ghsxx.ghsmc"}, {"Edtpyjm", "ghsxx.pyjm"},  {"Edtlxr", "ghsxx.lxr"},
                                   {"Edtphone", "ghsxx.dh"},    {"Edtfax", "ghsxx.cz"},     {"Edtbankid", "ghsxx.yhzh"},
                                   {"Edtaddress", "ghsxx.lxdz"}};

    const WindowBoxes windows[] = {
        // members
        {"Tfrmhygl_add", [] { return new Tfrmhygl_add; }, member, {}},
        {"Tfrmhyk_set_zkk_add", [] { return new Tfrmhyk_set_zkk_add(std::nullopt); }, {{"Edtzkkmc", "hyzkk.zkkjb"}}, {}},
        {"Tfrmhyk_set_czk_add", [] { return new Tfrmhyk_set_czk_add(std::nullopt); }, {{"Edtczkmc", "hyczk.czkjb"}}, {}},
        {"Tfrmhyk_set_jck_add", [] { return new Tfrmhyk_set_jck_add(std::nullopt); }, {{"Edtjckmc", "hyjck.jckjb"}}, {}},
        {"Tfrmhyzy_set_add", [&] { return new Tfrmhyzy_set_add(occupations.get(), true); },
         {{"Edtzymc", "hyzy.hyzy"}, {"Edtpyjm", "hyzy.pyjm"}}, {}},
        {"Tfrmhyzjlx_set_add", [&] { return new Tfrmhyzjlx_set_add(idTypes.get(), true); },
         {{"Edtzjlx", "hyzjlx.zjmc"}, {"Edtpyjm", "hyzjlx.pyjm"}}, {}},
        {"Tfrmhyxqah_set_add", [&] { return new Tfrmhyxqah_set_add(interests.get(), true); },
         {{"Edtxqah", "hyxqah.xqah"}, {"Edtpyjm", "hyxqah.pyjm"}}, {}},
        {"Tfrmhyhk_bk", [] { return new Tfrmhyhk_bk; }, {{"EdtNewHykh", "hyxx.hykh"}}, {}},
        // goods
        {"Tfrmspzl_add", [] { return new Tfrmspzl_add; }, goods, {}},
        {"Tfrmsplb_add", [&] { return new Tfrmsplb_add(category->TreeView1); },
         {{"Edtlbmc", "splb.lb_name"}, {"Edtpyjm", "splb.pyjm"}}, {}},
        {"Tfrmjldw_add", [&] { return new Tfrmjldw_add(units.get()); }, {{"Edtjldw", "jldw.dwmc"}}, {}},
        {"Tfrmggmc_add", [&] { return new Tfrmggmc_add(specs.get()); }, {{"Edtggmc", "ggdw.ggmc"}}, {}},
        // purchasing
        {"Tfrmghsxx_add", [] { return new Tfrmghsxx_add; }, supplier, {}},
        {"Tfrmaddghs", [] { return new Tfrmaddghs; }, supplier, {}},
        {"Tfrmcgrk", [] { return new Tfrmcgrk; }, {{"Edtbz", "rkd.bz"}, {"Cmbgys", "ghsxx.ghsmc"}}, {}},
        {"Tfrmcgth", [] { return new Tfrmcgth; }, {{"Edtbz", "thd.bz"}, {"Cmbgys", "ghsxx.ghsmc"}}, {}},
        {"Tfrmcgrk_new_add", [] { return new Tfrmcgrk_new_add; }, goods, {}},
        {"Tfrmghsyfk_fk", [] { return new Tfrmghsyfk_fk; }, {{"Edtbz", "ghsyfkinfo.bz"}}, {}},
        {"Tfrmghsysk_sk", [] { return new Tfrmghsysk_sk; }, {{"Edtbz", "ghsytkinfo.bz"}}, {}},
        // sales
        {"Tfrmhyxf", [] { return new Tfrmhyxf; }, {{"Edtmemo", "xfxx.bz"}}, {}},
        {"Tfrmhyxf_jck", [] { return new Tfrmhyxf_jck; }, {{"Edtmemo", "xfxx.bz"}}, {}},
        {"Tfrmhychongzhi", [] { return new Tfrmhychongzhi; }, {{"Edtbz", "chongzhi.bz"}}, {}},
        {"Tfrmlpset_add", [&] { return new Tfrmlpset_add(gifts.get()); },
         {{"Edtspid", "dhsp.spid"}, {"Edtspmc", "dhsp.spmc"}, {"Edtpyjm", "dhsp.pyjm"}, {"Edtbarcode", "dhsp.sptm"},
          {"Edtbz", "dhsp.bz"}},
         {}},
        {"Tfrmhyth", [] { return new Tfrmhyth; }, {{"Edtmemo", "xfxx.bz"}}, {}},
        {"Tfrmhyxf_sp_edit", [] { return new Tfrmhyxf_sp_edit; }, {{"Edtczy", "xfxx.czy"}, {"Edtmemo", "xfxx.bz"}}, {}},
        {"Tfrmjf_to_lp", [] { return new Tfrmjf_to_lp; }, {}, {}},
        // reports
        {"Tfrmszlx_set_add", [&] { return new Tfrmszlx_set_add(items.get()); }, {{"Edtszxm", "szlx.szxm"}}, {}},
        {"Tfrmshouru_zhichu", [] { return new Tfrmshouru_zhichu; }, {{"Edtbz", "szjl.bz"}}, {}},
        // administration
        {"Tfrmsetquanxian_add", [] { return new Tfrmsetquanxian_add; }, {{"UserEdt", "operator.czy"}}, {}},
        {"Tfrmsystemset", [] { return new Tfrmsystemset; },
         {{"CmbPrinters", "baseset.print_name"},
          {"Edttitle_1", "baseset.printtitle"},
          {"Edttitle_2", "baseset.printtitle2"},
          {"Edtend_1", "baseset.printend1"},
          {"Edtend_2", "baseset.printend2"},
          {"Edtsoftname", "baseset.softname"}},
         {}},
        {"Tfrmgsxx", [] { return new Tfrmgsxx; },
         {{"GsNameEdt", "baseset.gs_name"}, {"FrEdt", "baseset.gs_fr"}, {"PhoneEdt", "baseset.gs_dh"},
          {"AddressEdt", "baseset.gs_dz"}},
         {}},
        {"Tfrmsjtx_add", [&] { return new Tfrmsjtx_add(reminders.get()); }, {{"Edttxnr", "sjtx.txnr"}},
         {QStringLiteral("Edthykh")}},
        {"Tfrmsjtx_edit", [&] { return new Tfrmsjtx_edit(reminder); },
         {{"Edttxnr", "sjtx.txnr"}, {"Edtlxjg", "sjtx.lxjg"}}, {}},
    };

    for (const WindowBoxes &w : windows) {
        SCOPED_TRACE(w.window);
        const std::unique_ptr<QDialog> d = show(w.make);
        QHash<QString, QWidget *> boxes;
        for (QLineEdit *e : d->findChildren<QLineEdit *>())
            if (!qobject_cast<QAbstractSpinBox *>(e->parentWidget()))
                boxes.insert(boxName(e), e);
        for (QPlainTextEdit *e : d->findChildren<QPlainTextEdit *>())
            boxes.insert(e->objectName(), e);

        QSet<QString> listed(w.lookups.begin(), w.lookups.end());
        for (const Saved &s : w.saved) {
            const QString name = QLatin1String(s.box);
            listed.insert(name);
            const int n = width(QLatin1String(s.column));
            ASSERT_GT(n, 0) << s.column;
            QWidget *box = boxes.value(name);
            ASSERT_NE(box, nullptr) << "no box " << s.box;
            if (auto *e = qobject_cast<QLineEdit *>(box)) {
                EXPECT_EQ(e->maxLength(), n) << s.box << " saved to " << s.column;
            } else if (auto *t = qobject_cast<QPlainTextEdit *>(box)) {
                // Pasted in whole and typed on at the end: the column's
                // characters stay, the rest is dropped.
                t->setPlainText(QString(n + 40, QLatin1Char('x')));
                EXPECT_EQ(t->toPlainText().size(), n) << s.box;
                t->moveCursor(QTextCursor::End);
                t->insertPlainText(QStringLiteral("yz"));
                EXPECT_EQ(t->toPlainText().size(), n) << s.box;
                EXPECT_FALSE(t->toPlainText().contains(QLatin1Char('y')));
            }
        }
        // Any other box the operator can type free text into is bounded or
        // listed as one that saves nothing.
        for (auto it = boxes.cbegin(); it != boxes.cend(); ++it) {
            if (listed.contains(it.key()) || !it.value()->isEnabled())
                continue;
            if (auto *e = qobject_cast<QLineEdit *>(it.value())) {
                if (e->isReadOnly() || e->echoMode() != QLineEdit::Normal || e->validator())
                    continue;
                EXPECT_LT(e->maxLength(), 32767)
                    << "box " << it.key().toStdString() << " takes any length: limit it to its column";
            } else if (auto *t = qobject_cast<QPlainTextEdit *>(it.value())) {
                if (!t->isReadOnly())
                    EXPECT_GT(kv::client::maxLengthOf(t), 0)
                        << "text area " << it.key().toStdString() << " takes any length: limit it to its column";
            }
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
        const std::unique_ptr<QDialog> d = show(make);
        QStringList keys;
        int commands = 0;
        for (QToolBar *bar : d->findChildren<QToolBar *>()) {
            for (QAction *a : bar->actions()) {
                // A button placed on the bar as a widget keeps its own text
                // and key; a button made from an action shows the action's.
                const auto *b = qobject_cast<const QAbstractButton *>(bar->widgetForAction(a));
                const auto *made = qobject_cast<const QToolButton *>(b);
                if (made && made->defaultAction() == a)
                    b = nullptr;
                const QString text = b ? b->text() : a->text();
                if (a->isSeparator() || !a->isVisible() || !text.contains(QLatin1Char('&')))
                    continue;
                ++commands;
                const QKeySequence expected = QKeySequence::mnemonic(text);
                const QKeySequence got = b ? b->shortcut() : a->shortcut();
                EXPECT_EQ(got, expected) << text.toStdString();
                keys << got.toString();
            }
        }
        EXPECT_GT(commands, 0);
        // No other button of the window takes one of those keys: two
        // owners of a key make it do nothing.
        for (QAbstractButton *b : d->findChildren<QAbstractButton *>()) {
            const auto *made = qobject_cast<const QToolButton *>(b);
            if ((made && made->defaultAction()) || !b->isVisibleTo(d.get()) || b->shortcut().isEmpty()
                || qobject_cast<QToolBar *>(b->parentWidget()))
                continue;
            keys << b->shortcut().toString();
        }
        const QSet<QString> distinct(keys.begin(), keys.end());
        EXPECT_EQ(distinct.size(), keys.size()) << keys.join(QLatin1Char(' ')).toStdString();
    }
}
