// The preview and the designer windows, shown without blocking (offscreen),
// and the designer's operations on a template.
#include "ReportTestUtil.h"

#include "client/core/kit/report/ReportDesigner.h"
#include "client/core/kit/report/ReportPreview.h"
#include "client/core/kit/report/ReportPrint.h"
#include "client/core/kit/report/TemplateEditor.h"
#include "common/AppPaths.h"
#include "common/MessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

using namespace kv::report;

namespace {

// Callers must check the result, because a template that fails to load gives null before any data
// is set. Otherwise the report comes back filled with 60 rows, ready for prepare() or a preview.
std::unique_ptr<Report> shippedList()
{
    auto rep = loadTemplate(nullptr, QStringLiteral("cgrkd_all.fr3"));
    if (!rep)
        return rep;
    MemoryDataSource rows({QStringLiteral("rkid"), QStringLiteral("rkrq"), QStringLiteral("ghs"), QStringLiteral("fkfs"),
                           QStringLiteral("yfje"), QStringLiteral("yf"), QStringLiteral("wfje"), QStringLiteral("czy"),
                           QStringLiteral("bz")});
    // Row 7 gets the id RK202612170007 and the amount 70.5000. Rows whose number divides by 3 are
    // marked 挂帐, the others 现付. The ids and amounts matter, because the PDF test looks for the
    // last id and the total.
    for (int i = 1; i <= 60; ++i)
        rows.addRow({QStringLiteral("RK20261217%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("2026-12-17"),
                     QStringLiteral("东方日用品批发"), i % 3 ? QStringLiteral("现付") : QStringLiteral("挂帐"),
                     QStringLiteral("%1.5000").arg(i * 10), QStringLiteral("%1.5000").arg(i * 10), QStringLiteral("0.0000"),
                     QStringLiteral("系统管理员"), QString()});
    rep->setData(rows);
    rep->setMemo(QStringLiteral("Meo_Name"), QStringLiteral("制表单位：好运来商店"));
    rep->setMemo(QStringLiteral("Meo_hj"), QStringLiteral("  共打印记录数：60"));
    return rep;
}

// sendEvent delivers at once, without the event queue, so a caller can check the effect on the
// next line. The buttons argument is the state after the event: left for a press or a drag, none
// for a release.
void sendMouse(QWidget *w, QEvent::Type type, const QPoint &pos, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST(ReportPreviewWindow, NavigatesZoomsAndExportsPdf)
{
    auto rep = shippedList();
    ASSERT_TRUE(rep);
    ReportPreview preview(rep->prepare());
    preview.setWindowTitle(QStringLiteral("采购入库单列表"));
    preview.show();
    // No event loop runs in the test, so pending show and layout events are handled here by hand.
    QApplication::processEvents();
    // With a single page the first and last page would be the same, and the navigation checks
    // below would prove nothing.
    ASSERT_GE(preview.pageCount(), 2);
    EXPECT_EQ(preview.currentPage(), 0);
    preview.BtnLastClick();
    EXPECT_EQ(preview.currentPage(), preview.pageCount() - 1);
    preview.BtnNextClick(); // stays on the last page
    EXPECT_EQ(preview.currentPage(), preview.pageCount() - 1);
    // Going back from the first page must stay at 0, the counterpart of the check on the last
    // page.
    preview.BtnFirstClick();
    preview.BtnPriorClick();
    EXPECT_EQ(preview.currentPage(), 0);
    // The zoom is set to a known value first, so that one step in gives exactly 1.25.
    preview.setZoom(1.0);
    preview.BtnZoomInClick();
    EXPECT_NEAR(preview.zoom(), 1.25, 1e-9);
    preview.setZoom(100); // bounded
    EXPECT_LE(preview.zoom(), 4.0);
    preview.setZoom(0.75);
    QApplication::processEvents();
    EXPECT_TRUE(preview.grab().save(kvreporttest::shotDir() + QStringLiteral("/preview.png")));
    // The current page is still 0 here, so this brings up the second page for the second picture.
    preview.BtnNextClick();
    QApplication::processEvents();
    EXPECT_TRUE(preview.grab().save(kvreporttest::shotDir() + QStringLiteral("/preview_p2.png")));

    // The directory is removed when dir goes out of scope, so the PDF has to be read back within
    // this test.
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(preview.exportPdf(dir.filePath(QStringLiteral("p.pdf")), &error)) << error.toStdString();
    const QString text = kvreporttest::squeeze(kvreporttest::pdfText(dir.filePath(QStringLiteral("p.pdf"))));
    // The id of row 60 shows that the export reached the end of the list, not just the page on
    // screen.
    EXPECT_TRUE(text.contains(QStringLiteral("RK202612170060")));
    // 10.5 + 20.5 + ... + 600.5 = 18300 + 30
    EXPECT_TRUE(text.contains(QStringLiteral("18330.00")));
}

TEST(ReportPrintCommand, EmptyListMessageFirstThenPreviewModal)
{
    // Messages raised while rec lives are collected in rec.sink.shown, where the test reads them.
    // The list is cleared between the steps so that each count starts from zero.
    kv::ScopedMessageRecorder rec;
    // A data source with a column but no rows counts as empty.
    MemoryDataSource none({QStringLiteral("rkid")});
    // Nothing to print: the window's message, even when the file is missing.
    EXPECT_FALSE(printTemplate(nullptr, QStringLiteral("gone.fr3"), none, QStringLiteral("表格内没有要打印的入库单数据！"), {}));
    // This has to be an ASSERT, because at(0) on an empty list would abort the whole run.
    ASSERT_EQ(rec.sink.shown.size(), 1);
    EXPECT_EQ(rec.sink.shown.at(0).text, QStringLiteral("表格内没有要打印的入库单数据！"));
    EXPECT_EQ(rec.sink.shown.at(0).caption, QStringLiteral("提示"));
    EXPECT_EQ(rec.sink.shown.at(0).icon, kv::MsgIcon::Information);
    rec.sink.clear();

    // With one row the check for an empty list passes, so the missing file is now what gets
    // reported, and the text "x" is not used.
    MemoryDataSource rows({QStringLiteral("rkid"), QStringLiteral("yfje")});
    rows.addRow({QStringLiteral("RK202612170001"), QStringLiteral("12.5")});
    EXPECT_FALSE(printTemplate(nullptr, QStringLiteral("gone.fr3"), rows, QStringLiteral("x"), {}));
    ASSERT_EQ(rec.sink.shown.size(), 1);
    EXPECT_EQ(rec.sink.shown.at(0).caption, QStringLiteral("报表文件丢失"));
    rec.sink.clear();

    // The modal preview opens with the filled report; the operator closes it.
    QStringList seen;
    // The timer is queued before printTemplate because that call blocks while the modal preview is
    // open. It fires inside the preview's own event loop, records the page count and closes the
    // window, which lets the call return.
    QTimer::singleShot(0, [&seen] {
        auto *preview = qobject_cast<ReportPreview *>(QApplication::activeModalWidget());
        if (!preview)
            return;
        seen << QString::number(preview->pageCount());
        preview->reject();
    });
    // The result is true although the preview is closed with reject(), so it does not depend on
    // how the operator leaves the window.
    EXPECT_TRUE(printTemplate(nullptr, QStringLiteral("cgrkd_all.fr3"), rows, QStringLiteral("x"),
                              {{QStringLiteral("Meo_Name"), QStringLiteral("制表单位：好运来")},
                               {QStringLiteral("Meo_hj"), QStringLiteral("  共打印记录数：1")}}));
    // An empty list here would mean that no preview was found, which a plain counter could not
    // tell from zero pages.
    EXPECT_EQ(seen, QStringList{QStringLiteral("1")});
    EXPECT_TRUE(rec.sink.shown.isEmpty());
}

TEST(TemplateEditorOps, AddMoveResizeDeleteSaveAndReloadEqual)
{
    auto rep = loadTemplate(nullptr, QStringLiteral("cgrkd.fr3"));
    ASSERT_TRUE(rep);
    TemplateEditor ed(rep->tmpl());
    const int bands = ed.tmpl().bands.size();

    // Objects.
    const int title = ed.tmpl().bandIndex(BandType::ReportTitle);
    // The editor names the new object itself and returns that name, which the calls below use to
    // address it.
    const QString memo = ed.addText(title, 150, 2, QStringLiteral("新文本"));
    ASSERT_FALSE(memo.isEmpty());
    EXPECT_TRUE(ed.tmpl().findObject(memo));
    EXPECT_TRUE(ed.isModified());
    // Positions are rounded to tenths: 12.34 becomes 12.3 and 5.06 becomes 5.1.
    EXPECT_TRUE(ed.moveObject(memo, 12.34, 5.06));
    EXPECT_DOUBLE_EQ(ed.tmpl().findObject(memo)->x, 12.3);
    EXPECT_DOUBLE_EQ(ed.tmpl().findObject(memo)->y, 5.1);
    // A position off the page is corrected, not refused: the call still returns true, x ends at
    // 190 minus the object's width and y at 0.
    EXPECT_TRUE(ed.moveObject(memo, 500, -3)); // kept on the page
    EXPECT_DOUBLE_EQ(ed.tmpl().findObject(memo)->x, 190 - ed.tmpl().findObject(memo)->w);
    EXPECT_DOUBLE_EQ(ed.tmpl().findObject(memo)->y, 0);
    // Moving back from the right edge leaves room for the new width, as 20 + 45 = 65 is well below
    // 190.
    EXPECT_TRUE(ed.moveObject(memo, 20, 3));
    EXPECT_TRUE(ed.resizeObject(memo, 45, 8));
    EXPECT_DOUBLE_EQ(ed.tmpl().findObject(memo)->w, 45);
    EXPECT_DOUBLE_EQ(ed.tmpl().findObject(memo)->h, 8);
    EXPECT_TRUE(ed.setText(memo, QStringLiteral("打印时间：[Date]")));
    EXPECT_TRUE(ed.setFont(memo, QStringLiteral("黑体"), 12, true, false));
    EXPECT_FALSE(ed.renameObject(memo, QStringLiteral("meo_name"))); // taken, whatever the case
    // From here on the object is found as Meo_Date; the variable memo still holds the old name.
    EXPECT_TRUE(ed.renameObject(memo, QStringLiteral("Meo_Date")));
    const QString line = ed.addLine(title, 0, 20, 190);
    const QString frame = ed.addRect(title, 0, 0, 190, 28);
    EXPECT_NE(line, frame);
    // Names are matched without regard to case, so MEO_BZ removes Meo_Bz, and a second delete
    // finds nothing and returns false.
    EXPECT_TRUE(ed.deleteObject(QStringLiteral("MEO_BZ")));
    EXPECT_FALSE(ed.tmpl().findObject(QStringLiteral("Meo_Bz")));
    EXPECT_FALSE(ed.deleteObject(QStringLiteral("Meo_Bz")));

    // Bands: a second page footer is refused; a summary goes before the page footer.
    EXPECT_EQ(ed.addBand(BandType::PageFooter), -1);
    // addBand returns the index where the band was inserted, or -1 when it is refused, so summary
    // + 1 is the band that follows it.
    const int summary = ed.addBand(BandType::ReportSummary, 12);
    ASSERT_GE(summary, 0);
    EXPECT_EQ(ed.tmpl().bands.at(summary + 1).type, BandType::PageFooter);
    EXPECT_TRUE(ed.addText(summary, 0, 0, QStringLiteral("[SUM(frxDBDataset1.\"zje\")]")).size() > 0);
    // Heights are rounded to tenths like positions, so 15.04 becomes 15.0.
    EXPECT_TRUE(ed.setBandHeight(summary, 15.04));
    EXPECT_DOUBLE_EQ(ed.tmpl().bands.at(summary).height, 15.0);
    // Just one band more: the refused page footer must not have left anything behind. The count is
    // taken before the header is deleted below.
    EXPECT_EQ(ed.tmpl().bands.size(), bands + 1);
    const int header = ed.tmpl().bandIndex(BandType::PageHeader);
    EXPECT_TRUE(ed.deleteBand(header));
    EXPECT_EQ(ed.tmpl().bandIndex(BandType::PageHeader), -1);
    // Deleting a band can shift the indexes of those after it, so the footer is looked up again
    // instead of using an index from before.
    EXPECT_TRUE(ed.moveObjectToBand(QStringLiteral("Meo_Date"), ed.tmpl().bandIndex(BandType::PageFooter), 1, 1));
    int b = -1;
    ASSERT_TRUE(ed.tmpl().locate(QStringLiteral("meo_date"), &b, nullptr));
    EXPECT_EQ(ed.tmpl().bands.at(b).type, BandType::PageFooter);

    // Save and reload: the same template.
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(ed.saveAs(dir.filePath(QStringLiteral("cgrkd.fr3")), &error)) << error.toStdString();
    EXPECT_FALSE(ed.isModified());
    TemplateEditor again;
    ASSERT_TRUE(again.open(dir.filePath(QStringLiteral("cgrkd.fr3")), &error)) << error.toStdString();
    EXPECT_TRUE(again.tmpl() == ed.tmpl());
    // Equality alone would also hold if an edit had never taken effect, so the font and text set
    // above are checked by value in the reloaded copy.
    const ReportObject *d = again.tmpl().findObject(QStringLiteral("Meo_Date"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->fontFamily, QStringLiteral("黑体"));
    EXPECT_TRUE(d->bold);
    EXPECT_EQ(d->text, QStringLiteral("打印时间：[Date]"));

    // The edited template still prepares.
    Report r(again.tmpl());
    // With a single row, the SUM over zje that was added to the summary band also comes to 3.5.
    MemoryDataSource rows({QStringLiteral("zje")});
    rows.addRow({QStringLiteral("3.5")});
    r.setData(rows);
    const PreparedReport p = r.prepare();
    ASSERT_EQ(p.pageCount(), 1);
    EXPECT_TRUE(p.pageTexts(0).contains(QStringLiteral("3.5")));
}

TEST(ReportDesignerWindow, MouseMovesAndResizesObjectsAndTheWindowSaves)
{
    auto rep = loadTemplate(nullptr, QStringLiteral("cgrkd.fr3"));
    ASSERT_TRUE(rep);
    QTemporaryDir dir;
    // Nothing exists at this path until the designer saves, so loading it at the end proves that
    // the save wrote the file.
    const QString path = dir.filePath(QStringLiteral("cgrkd.fr3"));
    ReportDesigner designer;
    designer.setTemplate(rep->tmpl(), path);
    designer.show();
    QApplication::processEvents();
    DesignCanvas *canvas = designer.canvas();

    // Drag Meo_Ghs 10 mm to the right and 2 mm down.
    int band = -1;
    ASSERT_TRUE(designer.editor().tmpl().locate(QStringLiteral("Meo_Ghs"), &band, nullptr));
    // This is a copy, because the drag changes the object in the template and the old position is
    // needed for comparison.
    const ReportObject before = *designer.editor().tmpl().findObject(QStringLiteral("Meo_Ghs"));
    const double k = canvas->pixelsPerMm();
    // Template millimetres become canvas pixels: a left offset of 24 plus x times k, and the
    // band's top plus y times k. With x = 10 and k = 4, the point 5 mm inside the object would be
    // at 24 + 60 = 84. Pressing inside the object, away from its corner, starts a move and not a
    // resize.
    const QPoint start(24 + qRound((before.x + 5) * k), canvas->bandTop(band) + qRound((before.y + 1) * k));
    const QPoint end = start + QPoint(qRound(10 * k), qRound(2 * k));
    sendMouse(canvas, QEvent::MouseButtonPress, start, Qt::LeftButton);
    EXPECT_EQ(canvas->selectedObject(), QStringLiteral("Meo_Ghs"));
    sendMouse(canvas, QEvent::MouseMove, end, Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseButtonRelease, end, Qt::NoButton);
    const ReportObject *moved = designer.editor().tmpl().findObject(QStringLiteral("Meo_Ghs"));
    // The tolerance covers the rounding to whole pixels and to tenths of a millimetre.
    EXPECT_NEAR(moved->x, before.x + 10, 0.3);
    EXPECT_NEAR(moved->y, before.y + 2, 0.3);

    // Drag its resize handle (bottom-right corner) 5 mm wider.
    const QPoint corner(24 + qRound((moved->x + moved->w) * k) - 1,
                        canvas->bandTop(band) + qRound((moved->y + moved->h) * k) - 1);
    // The width is copied before the drag, since moved points into the template that the drag is
    // about to change.
    const double w0 = moved->w;
    sendMouse(canvas, QEvent::MouseButtonPress, corner, Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseMove, corner + QPoint(qRound(5 * k), 0), Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseButtonRelease, corner + QPoint(qRound(5 * k), 0), Qt::NoButton);
    EXPECT_NEAR(designer.editor().tmpl().findObject(QStringLiteral("Meo_Ghs"))->w, w0 + 5, 0.3);

    // Add and delete through the window's commands.
    canvas->selectBand(band);
    designer.BtnAddTextClick();
    const QString added = canvas->selectedObject();
    ASSERT_FALSE(added.isEmpty());
    EXPECT_TRUE(designer.editor().tmpl().findObject(added));
    designer.BtnDeleteClick();
    EXPECT_FALSE(designer.editor().tmpl().findObject(added));
    // Meo_Ghs has to be selected before typing, because the properties panel edits the selected
    // object.
    canvas->selectObject(QStringLiteral("Meo_Ghs"));
    QApplication::processEvents();
    // The text typed into the properties panel goes into the object.
    auto *textBox = designer.findChild<QPlainTextEdit *>();
    ASSERT_TRUE(textBox);
    // setPlainText signals the change at once, so the object can be checked without processing
    // events.
    textBox->setPlainText(QStringLiteral("供货商名称"));
    EXPECT_EQ(designer.editor().tmpl().findObject(QStringLiteral("Meo_Ghs"))->text, QStringLiteral("供货商名称"));
    EXPECT_TRUE(designer.grab().save(kvreporttest::shotDir() + QStringLiteral("/designer.png")));

    designer.BtnSaveClick();
    EXPECT_FALSE(designer.editor().isModified());
    Template saved;
    QString error;
    ASSERT_TRUE(saved.load(path, &error)) << error.toStdString();
    EXPECT_TRUE(saved == designer.editor().tmpl());
    // The save has already cleared the modified flag, so closing has no reason to ask. No message
    // recorder is set up in this test to answer a question.
    designer.close();
}

TEST(ReportDesignerWindow, ClosingAModifiedTemplateAsksFirst)
{
    auto rep = loadTemplate(nullptr, QStringLiteral("zhtj.rmf"));
    ASSERT_TRUE(rep);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zhtj.rmf"));
    QString error;
    // The unchanged template is put on disk first, so that the file can later show whether closing
    // with No wrote anything.
    ASSERT_TRUE(rep->tmpl().save(path, &error));
    ReportDesigner designer;
    designer.setTemplate(rep->tmpl(), path);
    designer.show();
    designer.editor().deleteObject(QStringLiteral("Meo_money"));

    kv::ScopedMessageRecorder rec;
    // The answer must be queued before reject(), which asks its question during the call.
    rec.sink.answers << kv::MsgResult::Cancel;
    designer.reject();
    EXPECT_TRUE(designer.isVisible()); // Cancel: stays open
    ASSERT_EQ(rec.sink.shown.size(), 1);
    EXPECT_EQ(rec.sink.shown.at(0).text, QStringLiteral("报表模板已修改，是否保存？"));
    EXPECT_EQ(rec.sink.shown.at(0).buttons, kv::MsgButtons::YesNoCancel);

    rec.sink.answers << kv::MsgResult::No;
    designer.reject();
    EXPECT_FALSE(designer.isVisible()); // No: closes without saving
    Template onDisk;
    // The object deleted in the editor is still in the file, so No really discarded the change.
    ASSERT_TRUE(onDisk.load(path, &error));
    EXPECT_TRUE(onDisk.findObject(QStringLiteral("Meo_money")));

    // Shown again and changed again: closing asks again.
    designer.show();
    designer.editor().deleteObject(QStringLiteral("Meo_czy"));
    // Clearing drops the earlier questions, so the single message counted below belongs to this
    // close.
    rec.sink.clear();
    rec.sink.answers << kv::MsgResult::Cancel;
    // Earlier the window was left through reject(); close() is the way the title bar button takes,
    // and it must ask as well.
    designer.close();
    EXPECT_TRUE(designer.isVisible());
    EXPECT_EQ(rec.sink.shown.size(), 1);
}

TEST(ReportPreviewWindow, PdfIsProposedUnderTheReportsTitle)
{
    QTemporaryDir home;
    // The home directory is shared by the whole process, so the old value is kept and put back
    // after the last case.
    const QString oldHome = kv::paths::home();
    kv::paths::setHome(home.path());
    auto list = shippedList(); // cgrkd_all.fr3, titled "采购入库单列表"
    ASSERT_TRUE(list);
    auto slip = loadTemplate(nullptr, QStringLiteral("cgrkd.fr3"));
    ASSERT_TRUE(slip);
    auto stats = loadTemplate(nullptr, QStringLiteral("zhtj.rmf")); // its title is the object Memo1
    ASSERT_TRUE(stats);
    // A list whose title was deleted in the designer.
    Report untitled = *list;
    int band = -1, obj = -1;
    ASSERT_TRUE(untitled.tmpl().locate(QStringLiteral("Memo_Title"), &band, &obj));
    // The title is removed from a copy, since the list itself must keep its title for the second
    // case below.
    untitled.tmpl().bands[band].objects.removeAt(obj);
    EXPECT_TRUE(untitled.title().isEmpty());

    QDialog window;
    window.setWindowTitle(QStringLiteral("采购入库单管理    (红色行表示“挂帐”)"));
    // A null parent or an empty title stands for one that is not given. The reports are only
    // pointed to and are owned by the variables above.
    struct Case {
        const char *what;
        const Report *report;
        QWidget *parent;
        QString title;
        QString file;
    };
    // The cases fix an order of preference: the report's own title, then the caption given, then
    // the parent window's caption up to its hint in brackets, then the template's file name. In
    // the second case a caption is given but the report's title wins. A slash cannot be part of a
    // file name, so 1/2 becomes 1_2.
    const Case cases[] = {
        {"a slip printed from a window whose caption has a hint", slip.get(), &window, QString(),
         QStringLiteral("采购入库单.pdf")},
        {"a list given its window's caption", list.get(), nullptr, window.windowTitle(), QStringLiteral("采购入库单列表.pdf")},
        {"the statistics' title", stats.get(), &window, QString(), QStringLiteral("综合统计信息.pdf")},
        {"no title: the window's caption without its hint", &untitled, &window, QString(),
         QStringLiteral("采购入库单管理.pdf")},
        {"no title: the caption given", &untitled, &window, QStringLiteral("商品采购明细 1/2"),
         QStringLiteral("商品采购明细 1_2.pdf")},
        {"no title, no window: the template's name", &untitled, nullptr, QString(), QStringLiteral("cgrkd_all.pdf")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh string for each case, so if no preview appears it stays empty and the comparison
        // fails instead of passing on the previous path.
        QString proposed;
        QTimer::singleShot(0, [&proposed] {
            if (auto *preview = qobject_cast<ReportPreview *>(QApplication::activeModalWidget())) {
                proposed = preview->proposedPdfPath();
                preview->reject();
            }
        });
        showPreview(c.parent, *c.report, c.title);
        // The whole path is compared, so the proposal must also lie directly in the home directory
        // set above.
        EXPECT_EQ(proposed, QDir(home.path()).filePath(c.file));
    }
    kv::paths::setHome(oldHome);
}
