// Units of measure and size (规格) names: one table of cases over both
// lists, through their windows.
#include "GoodsFixture.h"

#include "client/core/kit/grid/DataGrid.h"
#include "client/goods/PickLists.h"

#include <QLineEdit>

using namespace kv::goods;

namespace {

// Runs one long scenario twice, once for each list window, against the test database and the
// recorder `rec->sink`, which collects the message boxes. Names go in through the modal dialog,
// then are renamed, deleted, searched and at last inserted by plain SQL, and each step builds on
// the rows the step before it left. The handler given to `onNextModal` is armed before the click
// that opens a dialog, since that click returns only after the handler has worked the dialog.
class PickListsTest : public kvtest::GoodsTest {};

// Holds what differs between the two lists, so that the loop below needs no branch on the kind of
// list.
struct Trio {
    const char *what;
    std::function<PickListWindow *()> make;
    const char *table, *column;
    const char *duplicateText, *duplicateCaption;
    kv::MsgIcon duplicateIcon;
    const char *renameDuplicate;
    const char *emptyText, *quoteText, *deleteQuestion, *boxName;
};

TEST_F(PickListsTest, BothListsAddRenameSearchAndDelete)
{
    // The two lists differ in more than wording: units report a duplicate with an information icon
    // and have a text of their own for renaming, sizes use an error icon and one text for both.
    const Trio trios[] = {
        {"units", [] { return new Tfrmjldw; }, "jldw", "dwmc", "添加的计量单位名称重复！", "提醒",
         kv::MsgIcon::Information, "所修改的计量单位名称重复！", "请填写计量单位名称！", "计量单位名称中不能出现引号！",
         "确实要删除计量单位〖箱〗吗？", "Edtjldw"},
        {"sizes", [] { return new Tfrmggmc; }, "ggdw", "ggmc", "商品规格名称重复！请检查。", "提示",
         kv::MsgIcon::Error, "商品规格名称重复！请检查。", "请填写商品规格名称！", "规格名称中不能出现引号！",
         "确实要删除商品规格〖箱〗吗？", "Edtggmc"},
    };
    for (const Trio &t : trios) {
        SCOPED_TRACE(t.what);
        // The recorder is shared by both cases; the count and the indexes below hold only from an
        // empty one.
        rec->sink.clear();
        std::unique_ptr<PickListWindow> w(t.make());
        w->show();
        QApplication::processEvents();
        const QString table = QLatin1String(t.table), column = QLatin1String(t.column);
        // Reads the grid afresh at each call and in display order, so comparisons with it also fix
        // the order of the rows.
        auto names = [&] {
            QStringList l;
            for (int i = 0; i < w->DBGridEh1->rowCount(); ++i)
                l << w->DBGridEh1->text(i, column);
            return l;
        };
        // Two names added in a row, one of them twice; blanks trimmed.
        kvtest::onNextModal([&](QWidget *m) {
            auto *d = qobject_cast<PickNameDialog *>(m);
            ASSERT_TRUE(d);
            EXPECT_EQ(d->Edtname->objectName(), QLatin1String(t.boxName));
            d->Edtname->setText(QStringLiteral("  瓶 "));
            d->BtnSaveClick();
            // An emptied box is the sign of a successful save; the dialog stays open for the next
            // name.
            EXPECT_TRUE(d->Edtname->text().isEmpty());
            d->Edtname->setText(QStringLiteral("箱"));
            d->BtnSaveClick();
            d->Edtname->setText(QStringLiteral("瓶"));
            d->BtnSaveClick();
            EXPECT_EQ(d->Edtname->text(), QStringLiteral("瓶")); // stays for correction
            // Blanks alone must count as an empty name, not as a name of three characters.
            d->Edtname->setText(QStringLiteral("   "));
            d->BtnSaveClick();
            d->Edtname->setText(QStringLiteral("a'b"));
            d->BtnSaveClick();
            kvtest::grab(d, (std::string("picklist_add_") + t.what).c_str());
        });
        w->TBtnAddClick();
        // Five saves give three messages: 瓶 and 箱 are stored silently, then come the duplicate,
        // the empty and the quoted name. ASSERT stops here because the indexes below need all
        // three.
        ASSERT_EQ(rec->sink.shown.size(), 3);
        EXPECT_EQ(rec->sink.shown[0].text, QString::fromUtf8(t.duplicateText));
        EXPECT_EQ(rec->sink.shown[0].caption, QString::fromUtf8(t.duplicateCaption));
        EXPECT_EQ(rec->sink.shown[0].icon, t.duplicateIcon);
        EXPECT_EQ(rec->sink.shown[1].text, QString::fromUtf8(t.emptyText));
        EXPECT_EQ(rec->sink.shown[2].text, QString::fromUtf8(t.quoteText));
        EXPECT_EQ(names(), (QStringList{QStringLiteral("瓶"), QStringLiteral("箱")}));
        EXPECT_EQ(w->DBGridEh1->footerText(column), QStringLiteral("共2条记录"));
        // A stored name that had kept its leading blanks would make this 0.
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where %2 = '瓶'").arg(table, column)), 1);
        kvtest::grab(w.get(), (std::string("picklist_") + t.what).c_str());

        // Renaming 箱 to 瓶 is refused; an unchanged name saves and closes.
        rec->sink.clear();
        w->DBGridEh1->locate(column, QStringLiteral("箱"));
        kvtest::onNextModal([&](QWidget *m) {
            auto *d = qobject_cast<PickNameDialog *>(m);
            EXPECT_EQ(d->Edtname->text(), QStringLiteral("箱"));
            d->Edtname->setText(QStringLiteral("瓶"));
            d->BtnSaveClick();
            d->Edtname->setText(QStringLiteral("箱"));
            d->BtnSaveClick();
        });
        w->TBtnModifyClick();
        EXPECT_EQ(texts(), QStringList{QString::fromUtf8(t.renameDuplicate)});

        // A goods item using 箱 keeps its text when the entry goes.
        addGoods(QStringLiteral("G") + column, QStringLiteral("商品"));
        // Goods hold unit and size as text, not as a reference; setting both columns lets one
        // statement serve both cases.
        exec(QStringLiteral("update kcxx set dw = '箱', spgg = '箱'"));
        rec->sink.clear();
        w->DBGridEh1->locate(column, QStringLiteral("箱"));
        w->TBtnDeleteClick();
        EXPECT_EQ(texts(), QStringList{QString::fromUtf8(t.deleteQuestion)});
        EXPECT_EQ(names(), QStringList{QStringLiteral("瓶")});
        EXPECT_EQ(value(QStringLiteral("select dw from kcxx limit 1")).toString(), QStringLiteral("箱"));

        // Search: nothing found shows 共0条记录; empty text lists all.
        kvtest::onNextModal([&](QWidget *m) {
            auto *d = qobject_cast<PickSearchDialog *>(m);
            // Taken as a LIKE wildcard, % would match the remaining 瓶; no row found means it is
            // searched for literally.
            d->Edtsearch->setText(QStringLiteral("%"));
            d->BtnSearchClick();
        });
        w->TBtnSearchClick();
        EXPECT_EQ(w->DBGridEh1->rowCount(), 0);
        EXPECT_EQ(w->DBGridEh1->footerText(column), QStringLiteral("共0条记录"));
        w->TBtnRefreshClick();
        EXPECT_EQ(w->DBGridEh1->rowCount(), 1);

        // The database refuses a duplicate written past the check.
        QSqlQuery q = kv::db::query(db);
        EXPECT_FALSE(kv::db::exec(q, QStringLiteral("insert into %1 (%2) values ('瓶')").arg(table, column)));
        // Leaves the goods table empty, so that `limit 1` in the next case can read only that
        // case's row.
        exec(QStringLiteral("delete from kcxx"));
    }
}

} // namespace
