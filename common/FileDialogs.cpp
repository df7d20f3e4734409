/*
 * Shows the list of Qt's own file dialog in Chinese and makes its columns wide enough for those
 * texts. An event filter on the application sees a file dialog being shown and has it dressed: a
 * proxy model goes over the dialog's file system model, and only then are headings and sample
 * texts measured, since the headings come from that proxy. A property on the dialog, and one on
 * the application, records that the work is done.
 */
#include "common/FileDialogs.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QScreen>
#include <QTreeView>

namespace kv {

namespace {

// One property name serves two marks: on a dialog, that its list is dressed; on the application,
// that the filter is installed.
const char *const kDressed = "kv_dressed";

bool hasChinese(const QString &text)
{
    // One ideograph of the basic block is enough: "PDF 文档" passes through 文 (U+6587), "PDF
    // document" does not.
    for (const QChar c : text)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}

// The file system model of the dialog, its texts in our words.
class ChineseFileList : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        // Icons, other roles and the name column pass through unchanged, as does everything when
        // the source is not a QFileSystemModel.
        if (role != Qt::DisplayRole || !files || index.column() < 1 || index.column() > 3)
            return QIdentityProxyModel::data(index, role);
        // The index received is the proxy's; isDir(), size(), fileName() and lastModified() need
        // the source model's own.
        const QModelIndex at = mapToSource(index);
        switch (index.column()) {
        case 1:
            return files->isDir(at) ? QString() : fileSizeText(files->size(at));
        case 2: {
            if (files->isDir(at))
                return QStringLiteral("文件夹");
            // The kinds the system knows come in Chinese; any other is
            // named by its file name's ending.
            const QString kind = QIdentityProxyModel::data(index, role).toString();
            if (hasChinese(kind))
                return kind;
            // Only the part after the last dot counts: "a.tar.gz" gives "GZ 文件", a name without a
            // dot just "文件".
            const QString suffix = QFileInfo(files->fileName(at)).suffix();
            return suffix.isEmpty() ? QStringLiteral("文件") : suffix.toUpper() + QStringLiteral(" 文件");
        }
        case 3: {
            const QDateTime t = files->lastModified(at);
            return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd hh:mm")) : QString();
        }
        default:
            break;
        }
        return QIdentityProxyModel::data(index, role);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            switch (section) {
            case 0: return QStringLiteral("名称");
            case 1: return QStringLiteral("大小");
            case 2: return QStringLiteral("类型");
            case 3: return QStringLiteral("修改日期");
            default: break;
            }
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
};

class Dresser : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // On showing: the dialog sets its own column widths while it is
        // being made, after its first polish.
        if (event->type() == QEvent::Show) {
            if (auto *dialog = qobject_cast<QFileDialog *>(watched))
                dressFileDialog(dialog);
        }
        // The event is never consumed, so the dialog still gets its Show after being dressed.
        return false;
    }
};

} // namespace

QString fileSizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 字节").arg(qMax<qint64>(0, bytes));
    static const char *const units[] = {"KB", "MB", "GB", "TB"};
    double v = double(bytes);
    // Starts before the first unit: at least 1024 bytes remain here, so the loop runs at least
    // once and the index is valid. 5000 bytes become 4.88, unit 0, "4.9 KB"; beyond TB the number
    // just grows.
    int unit = -1;
    while (v >= 1024.0 && unit < 3) {
        v /= 1024.0;
        ++unit;
    }
    return QString::number(v, 'f', 1) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

void dressFileDialog(QFileDialog *dialog)
{
    if (!dialog || dialog->property(kDressed).toBool())
        return;
    // Only Qt's own dialog has a list of ours to dress.
    auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!tree)
        return;
    // Set only once the list is found, so a dialog without one stays unmarked and is looked at
    // again when next shown.
    dialog->setProperty(kDressed, true);
    // A proxy the dialog already has is kept. Ours belongs to the dialog and goes with it.
    if (!dialog->proxyModel())
        dialog->setProxyModel(new ChineseFileList(dialog));

    // Room for what the columns show, whole.
    const QFontMetrics fm(tree->font());
    const int pad = 2 * fm.horizontalAdvance(QLatin1Char('M')) + 8;
    // Digits may differ in width in a proportional font; counting with the widest one makes any
    // number fit.
    int digit = 0;
    for (char c = '0'; c <= '9'; ++c)
        digit = qMax(digit, fm.horizontalAdvance(QLatin1Char(c)));
    const QFontMetrics titles(tree->header()->font());
    auto room = [&](int section, int content) {
        const QString title = tree->model()->headerData(section, Qt::Horizontal).toString();
        // The title with the sort arrow beside it.
        return qMax(content, titles.horizontalAdvance(title) + fm.height()) + pad;
    };
    QHeaderView *header = tree->header();
    const int sizeW = room(1, 6 * digit + fm.horizontalAdvance(QStringLiteral(". 字节")));
    int typeW = 0;
    for (const QString &kind : {QStringLiteral("Excel 2007 电子表格"), QStringLiteral("纯文本文档"),
                                QStringLiteral("PDF 文档"), QStringLiteral("JPEG 图像"), QStringLiteral("文件夹")})
        typeW = qMax(typeW, fm.horizontalAdvance(kind));
    typeW = room(2, typeW);
    // "yyyy-MM-dd hh:mm" holds 12 digits, two dashes, a space and a colon.
    const int dateW = room(3, 12 * digit + fm.horizontalAdvance(QStringLiteral("-- :")));
    // Can only lower the header's minimum, never raise it.
    header->setMinimumSectionSize(qMin(header->minimumSectionSize(), sizeW));
    header->resizeSection(1, sizeW);
    header->resizeSection(2, typeW);
    header->resizeSection(3, dateW);

    // A dialog wide enough for the name and the three columns beside it.
    const int wanted = header->sectionSize(0) + sizeW + typeW + dateW + 240;
    int width = qMax(dialog->width(), wanted);
    // The screen limits the growth: a dialog 700 wide that wants 1100 on a screen of 1024 becomes
    // 1024. The dialog is never made narrower.
    if (const QScreen *screen = dialog->screen())
        width = qMin(width, screen->availableGeometry().width());
    if (width > dialog->width())
        dialog->resize(width, dialog->height());
}

void dressEveryFileDialog()
{
    // Without an application object nothing is marked, so a later call can still install the
    // filter.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || app->property(kDressed).toBool())
        return;
    app->setProperty(kDressed, true);
    app->installEventFilter(new Dresser(app));
}

} // namespace kv
