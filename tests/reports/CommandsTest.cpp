// Every query, ranking and statistics command of the main window opens its
// window behind its right; closing any of them leaves the data module's
// scratch query usable for the operator change.
#include "ReportsFixture.h"

#include "client/core/OperatorForm.h"
#include "client/core/ReLogin.h"
#include "client/core/Rights.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>

namespace {

class CommandsTest : public kvtest::ReportsTest {};

const QStringList kWindows{
    QStringLiteral("Tfrmhyxxinfo"),      QStringLiteral("Tfrmhychongzhi_info"), QStringLiteral("Tfrmhyxfhzinfo"),
    QStringLiteral("Tfrmhyxfmxinfo"),    QStringLiteral("Tfrmhyjckxfmxinfo"),   QStringLiteral("Tfrmspxfhzinfo"),
    QStringLiteral("Tfrmspxfmxinfo"),    QStringLiteral("Tfrmsplbxfhz"),        QStringLiteral("Tfrmhygbfinfo"),
    QStringLiteral("Tfrmsprkinfo"),      QStringLiteral("Tfrmspxfsl_index"),    QStringLiteral("Tfrmhyxfje_index"),
    QStringLiteral("Tfrmspdhsl_index"),  QStringLiteral("Tfrmhyjfdh_index"),    QStringLiteral("Tfrmhyljcz_index"),
    QStringLiteral("Tfrmjbtj"),          QStringLiteral("Tfrmzhtj"),            QStringLiteral("Tfrmszlx_set"),
    QStringLiteral("Tfrmshouru_zhichu"), QStringLiteral("Tfrmshouru_zhichu_info")};

TEST_F(CommandsTest, EachWindowOpensFromItsCommandOnlyWithItsRight)
{
    addOperator(QStringLiteral("小王"));
    QStringList opened;
    kv::commands::setOpenHook([&](const QString &cls) { opened << cls; });
    QStringList covered;
    for (const kv::commands::Command &c : kv::commands::commandTable()) {
        if (!kWindows.contains(c.window) || c.place != kv::commands::Place::Menu)
            continue;
        covered << c.window;
        EXPECT_TRUE(kv::commands::isWindowAvailable(c.window)) << c.window.toStdString();
        ASSERT_FALSE(c.right.isEmpty()) << c.window.toStdString();
        share::LoginOperator = QStringLiteral("小王");
        rec->sink.clear();
        opened.clear();
        EXPECT_FALSE(kv::commands::runWindowCommand(c.item, nullptr)) << c.item.toStdString();
        EXPECT_EQ(texts(), QStringList{kv::rights::kNoRightText}) << c.item.toStdString();
        EXPECT_TRUE(opened.isEmpty());
        grant(QStringLiteral("小王"), c.right);
        EXPECT_TRUE(kv::commands::runWindowCommand(c.item, nullptr)) << c.item.toStdString();
        EXPECT_EQ(opened, QStringList{c.window});
        grant(QStringLiteral("小王"), c.right, false);
    }
    covered.removeDuplicates();
    covered.sort();
    QStringList all = kWindows;
    all.sort();
    EXPECT_EQ(covered, all) << "every window has its menu command";
    EXPECT_TRUE(kv::commands::isWindowAvailable(QStringLiteral("Tfrmhyxxinfo_search")));
}

TEST_F(CommandsTest, ClosingAWindowOnceItsReadsAreInLeavesTheScratchQueryToTheNextWindow)
{
    // The data module's scratch query as the till has it once connected.
    DM->FDQuery9 = kv::db::query(db);
    for (const QString &cls : kWindows) {
        SCOPED_TRACE(cls.toStdString());
        ASSERT_TRUE(kv::commands::openWindow(cls, nullptr, [](QDialog *w) {
            QTimer::singleShot(0, w, [w] {
                settle(w);
                w->reject();
            });
        }));
        // The operator change lists the operators with it afterwards.
        QComboBox operators;
        EXPECT_TRUE(kv::client::fillOperatorList(&operators));
        EXPECT_EQ(operators.currentText(), QStringLiteral("系统管理员"));
    }
}

TEST_F(CommandsTest, TheOperatorChangeListsTheOperatorsAfterEveryQueryWindow)
{
    // The data module makes its scratch query when it connects.
    DM->FDQuery9 = kv::db::query(db);
    addOperator(QStringLiteral("小王"));
    const QStringList operators{QStringLiteral("系统管理员"), QStringLiteral("小王")};
    // Whatever a window opens while it shows (its search dialog) is closed
    // too, innermost first, until the window itself is gone.
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    QStringList windows = kWindows;
    windows << QStringLiteral("Tfrmhyxxinfo_search");
    for (const QString &cls : std::as_const(windows)) {
        closer.start();
        EXPECT_TRUE(kv::commands::openWindow(cls, nullptr)) << cls.toStdString();
        closer.stop();
        rec->sink.clear();
        share::LoginOperator = QStringLiteral("系统管理员");
        Tfrmrelogin change;
        change.show();
        QApplication::processEvents();
        if (cls == windows.last())
            kvtest::grab(&change, "operator-change-after-queries");
        QStringList listed;
        for (int i = 0; i < change.UserCmb->count(); ++i)
            listed << change.UserCmb->itemText(i);
        EXPECT_EQ(listed, operators) << "after " << cls.toStdString();
        change.UserCmb->setCurrentIndex(1);
        change.PasswordEdt->clear();
        change.SureBtnClick();
        EXPECT_TRUE(texts().isEmpty()) << cls.toStdString() << texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(share::LoginOperator, QStringLiteral("小王")) << "after " << cls.toStdString();
        // The rights check reads the new operator through the same query.
        EXPECT_FALSE(OperatorHasRight(QStringLiteral("tjcx_hyinfo"), nullptr));
        EXPECT_EQ(texts().value(0), kv::rights::kNoRightText);
    }
}

} // namespace
