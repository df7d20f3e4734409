// The file dialogs read Chinese on a computer whose language is not
// Chinese (the tests run under Debian's usual C.UTF-8): the list's type,
// size and date columns, their titles, and dates shown whole.
#include "support/EnglishText.h"
#include "support/Shots.h"

#include "common/FileDialogs.h"
#include "common/FileFilters.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

bool makeFile(const QString &path, qint64 size)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(QByteArray(qMin<qint64>(size, 64), 'x')) >= 0 && f.resize(size);
}

// The rows the list shows, once their types are known.
QList<QStringList> shownRows(QTreeView *tree, int expected)
{
    QList<QStringList> rows;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        QApplication::processEvents();
        rows.clear();
        const QAbstractItemModel *m = tree->model();
        const QModelIndex root = tree->rootIndex();
        for (int r = 0; r < m->rowCount(root); ++r) {
            QStringList row;
            for (int c = 0; c < 4; ++c)
                row << m->index(r, c, root).data().toString();
            rows << row;
        }
        bool typed = rows.size() == expected;
        for (const QStringList &row : rows)
            typed = typed && !row.at(2).isEmpty() && !row.at(3).isEmpty();
        if (typed)
            return rows;
        QThread::msleep(20);
    }
    return rows;
}

} // namespace

TEST(FileDialogs, TheListReadsChineseAndShowsItsDatesWhole)
{
    // What Qt writes by itself follows the computer's language (C.UTF-8
    // here, as on a Debian machine set up in English): dates such as
    // "17 Dec 2024 18:22:26", sizes such as "3 bytes", the type "Folder".
    kvtest::ChineseQt chinese;
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("备份")));
    ASSERT_TRUE(makeFile(dir.filePath(QStringLiteral("名单.txt")), 3));
    ASSERT_TRUE(makeFile(dir.filePath(QStringLiteral("会员资料.xlsx")), 5000));
    ASSERT_TRUE(makeFile(dir.filePath(QStringLiteral("VevIvo20240501.bak")), 3 * 1024 * 1024));
    ASSERT_TRUE(makeFile(dir.filePath(QStringLiteral("odd.zzq")), 10));

    QFileDialog dialog(nullptr, QStringLiteral("选择文件"), dir.path(), QStringLiteral("所有文件 (*)"));
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    auto *tree = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_TRUE(tree);
    const QList<QStringList> rows = shownRows(tree, 5);
    ASSERT_EQ(rows.size(), 5);
    kvtest::grab(&dialog, QStringLiteral("file-dialog"));

    QStringList titles;
    for (int c = 0; c < 4; ++c)
        titles << tree->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("名称"), QStringLiteral("大小"), QStringLiteral("类型"),
                                   QStringLiteral("修改日期")}));
    const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}$"));
    QMap<QString, QStringList> byName;
    for (const QStringList &row : rows) {
        byName.insert(row.at(0), row);
        for (int c = 1; c < 4; ++c)
            EXPECT_FALSE(kvtest::looksEnglish(row.at(c))) << row.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(date.match(row.at(3)).hasMatch()) << row.at(3).toStdString();
    }
    EXPECT_EQ(byName.value(QStringLiteral("备份")).mid(1, 2), (QStringList{QString(), QStringLiteral("文件夹")}));
    EXPECT_EQ(byName.value(QStringLiteral("名单.txt")).at(1), QStringLiteral("3 字节"));
    EXPECT_EQ(byName.value(QStringLiteral("会员资料.xlsx")).at(1), QStringLiteral("4.9 KB"));
    EXPECT_EQ(byName.value(QStringLiteral("VevIvo20240501.bak")).at(1), QStringLiteral("3.0 MB"));

    // Each of the three columns is as wide as what it shows needs.
    for (int c = 1; c < 4; ++c)
        EXPECT_GE(tree->header()->sectionSize(c), static_cast<QAbstractItemView *>(tree)->sizeHintForColumn(c)) << "column " << c;
    EXPECT_TRUE(kvtest::englishTexts(&dialog).isEmpty())
        << kvtest::englishTexts(&dialog).join(QLatin1Char('\n')).toStdString();
}

TEST(FileDialogs, PickingAFileInTheDressedListStillChoosesIt)
{
    kvtest::ChineseQt chinese;
    QTemporaryDir dir;
    const QString earlier = dir.filePath(QStringLiteral("旧资料.xlsx"));
    ASSERT_TRUE(makeFile(earlier, 5000));
    ASSERT_TRUE(makeFile(dir.filePath(QStringLiteral("会员资料.xlsx")), 5000));
    QFileDialog dialog(nullptr, QStringLiteral("导出Excel文件"), dir.path(), kv::filters::kExcelExport);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.selectFile(QStringLiteral("新资料"));
    dialog.show();
    auto *tree = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_TRUE(tree);
    ASSERT_EQ(shownRows(tree, 2).size(), 2);
    // The operator clicks the earlier file in the list: its name goes into
    // the name box, and that file is the one chosen.
    const QAbstractItemModel *m = tree->model();
    QModelIndex row;
    for (int r = 0; r < m->rowCount(tree->rootIndex()); ++r)
        if (m->index(r, 0, tree->rootIndex()).data().toString() == QStringLiteral("旧资料.xlsx"))
            row = m->index(r, 0, tree->rootIndex());
    ASSERT_TRUE(row.isValid());
    tree->setCurrentIndex(row);
    QApplication::processEvents();
    static_cast<QDialog &>(dialog).accept();
    EXPECT_EQ(dialog.selectedFiles(), QStringList{earlier});
}
