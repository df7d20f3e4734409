/*
 * Lays out four till receipts, each by feeding a ReceiptLayout from top to bottom, taking the
 * finished report and giving its template a name of its own. Values start empty or with a
 * placeholder and are filled in later by object name, so renaming an object here silently
 * disconnects the callers that set it. Only the consumption receipt opens a data band and a
 * footer; the other three stay entirely in the page header band and need no rows.
 */
#include "client/core/kit/report/Receipts.h"

#include "client/core/kit/report/ReceiptLayout.h"

namespace kv::report::receipts {

namespace {
const QString kPaper58 = QStringLiteral("POS58小票打印");
// Counted as half-width characters at 9 pt, 31 hyphens take about 49 mm, which fits the 56 mm line
// without wrapping.
QString dots() { return QString(31, QLatin1Char('-')); }
} // namespace

Report consumption(bool priceTwoDecimals)
{
    ReceiptLayout r(58, QStringLiteral("宋体"), 9, kPaper58);
    r.text(QStringLiteral("Meo_title1"), QString(), HAlign::Center, true, 11);
    r.text(QStringLiteral("Meo_title2"), QString(), HAlign::Center);
    r.field(QStringLiteral("消费单号："), QStringLiteral("Meo_xfdh"));
    // The spaces inside the caption bring it to 10 width units, the same as "消费单号：", so both
    // values start about 17.2 mm from the left.
    r.field(QStringLiteral("操 作 员："), QStringLiteral("Meo_czy"));
    r.field(QStringLiteral("会员卡号："), QStringLiteral("Meo_hykh"));
    r.field(QStringLiteral("会员姓名："), QStringLiteral("Meo_hyxm"));
    r.rule(QStringLiteral("Meo_line1"));
    // One plain text, not tied to the column shares used below: when the columns change, this
    // heading has to be adjusted by hand.
    r.text(QStringLiteral("Meo_dybt"), QStringLiteral("商品名称  折后单价  数量 小计"));
    const QString ds = linesDataset();
    // The band and the bracketed expressions must use the same dataset name; both take it from ds.
    r.beginData(ds);
    // This field has the full width to itself, so a long value wraps without squeezing the figures
    // on the next line.
    r.text(QString(), QStringLiteral("[%1.\"spmc\"]").arg(ds));
    // The shares 3, 2, 1.2 and 2 come to about 20.5, 13.7, 8.2 and 13.7 mm. The flag changes only
    // the second column's format: 12.5 prints as "12.50" when set and as "12.5" otherwise.
    r.columns({{QString(), QStringLiteral("[%1.\"spid\"]").arg(ds), 3, HAlign::Left, QString()},
               {QString(), QStringLiteral("[%1.\"zhdj\"]").arg(ds), 2, HAlign::Right,
                priceTwoDecimals ? QStringLiteral("0.00") : QStringLiteral("0.####")},
               {QString(), QStringLiteral("[%1.\"sl\"]").arg(ds), 1.2, HAlign::Right, QStringLiteral("0.####")},
               {QString(), QStringLiteral("[%1.\"hjje\"]").arg(ds), 2, HAlign::Right, QStringLiteral("0.00")}});
    // From here on the lines print once after the rows, no longer once per row.
    r.beginFooter();
    r.rule();
    // The "0.00" goes to the right-hand value only; Meo_hjsl starts empty.
    r.twoFields(QStringLiteral("数量共："), QStringLiteral("Meo_hjsl"), QStringLiteral("应收款："),
                QStringLiteral("Meo_ysk"), QStringLiteral("0.00"));
    // Memo18 names the right-hand caption, not a value, so a caller can reword it.
    r.twoFields(QStringLiteral("实收款："), QStringLiteral("Meo_ssk"), QStringLiteral("找零款："),
                QStringLiteral("Meo_zlk"), QStringLiteral("0.00"), QStringLiteral("Memo18"));
    r.field(QStringLiteral("现金支付："), QStringLiteral("Meo_xjzf"), QStringLiteral("0.00"));
    r.field(QStringLiteral("充值卡支付："), QStringLiteral("Meo_czkzf"), QStringLiteral("0.00"));
    r.field(QStringLiteral("本次积分："), QStringLiteral("Meo_bcjf"));
    r.rule();
    r.text(QStringLiteral("Meo_end1"), QStringLiteral("备注1"));
    r.text(QStringLiteral("Meo_end2"), QStringLiteral("备注2"));
    r.text(QStringLiteral("Meo_dian1"), QStringLiteral("."));
    // The layout exposes its template read-only, so the general name "receipt" is replaced on the
    // report instead.
    Report rep = r.report();
    rep.tmpl().name = QStringLiteral("ConsumptionReceipt");
    return rep;
}

Report countCard()
{
    ReceiptLayout r(58, QStringLiteral("宋体"), 9, kPaper58);
    r.text(QStringLiteral("Meo_title1"), QString(), HAlign::Center, true, 11);
    r.text(QStringLiteral("Meo_title2"), QString(), HAlign::Center);
    r.rule(QStringLiteral("Meo_line1"));
    r.field(QStringLiteral("会员卡号："), QStringLiteral("Meo_hykh"));
    r.field(QStringLiteral("会员姓名："), QStringLiteral("Meo_hyxm"));
    r.field(QStringLiteral("卡的类型："), QStringLiteral("Meo_jcklx"));
    r.field(QStringLiteral("会员状态："), QStringLiteral("Meo_hyzt"));
    r.field(QStringLiteral("消费次数："), QStringLiteral("Meo_ljxfcs"));
    r.field(QStringLiteral("剩余次数："), QStringLiteral("Meo_sycs"));
    // A named text of hyphens, unlike the line object rule() draws, so its content can be replaced
    // through setMemo().
    r.text(QStringLiteral("Meo_dian1"), dots());
    r.field(QStringLiteral("消费单号："), QStringLiteral("Meo_xfdh"));
    r.field(QStringLiteral("本次消费次数："), QStringLiteral("Meo_bcxfcs"));
    r.field(QStringLiteral("本次所得积分："), QStringLiteral("Meo_bcsdjf"));
    r.field(QStringLiteral("操 作 员："), QStringLiteral("Meo_czy"));
    r.field(QStringLiteral("备注："), QStringLiteral("Meo_bz"));
    r.text(QStringLiteral("Meo_dian2"), dots());
    // Each of these lines adds about 4.6 mm to the band's height even while its text is empty.
    r.text(QStringLiteral("Meo_end1"));
    r.text(QStringLiteral("Meo_end2"));
    r.text(QString(), QStringLiteral("."));
    Report rep = r.report();
    rep.tmpl().name = QStringLiteral("CountCardReceipt");
    return rep;
}

Report topUp()
{
    // The paper name is given here directly, so a change to kPaper58 does not reach this receipt.
    ReceiptLayout r(58, QStringLiteral("宋体"), 9, QStringLiteral("58小票打印"));
    r.text(QStringLiteral("Meo_title1"), QString(), HAlign::Center, true, 11);
    r.text(QStringLiteral("Meo_title2"), QString(), HAlign::Center);
    r.text(QString(), QStringLiteral("会员充值信息"), HAlign::Center, true);
    r.rule(QStringLiteral("Meo_line1"));
    r.field(QStringLiteral("操 作 员："), QStringLiteral("Meo_czy"));
    r.field(QStringLiteral("充值时间："), QStringLiteral("Meo_czsj"));
    r.field(QStringLiteral("会员卡号："), QStringLiteral("Meo_hykh"));
    r.field(QStringLiteral("会员姓名："), QStringLiteral("Meo_hyxm"));
    r.field(QStringLiteral("卡的类型："), QStringLiteral("Meo_hyklx"));
    // The empty third argument is the value's initial text; it has to be passed to reach the
    // caption's name, which lets a caller change the caption as well.
    r.field(QStringLiteral("卡内余额："), QStringLiteral("Meo_knye_cs"), QString(), QStringLiteral("Meo_knye_cs_title"));
    r.field(QStringLiteral("累计充值："), QStringLiteral("Meo_ljczje"));
    r.field(QStringLiteral("充值次数："), QStringLiteral("Meo_ljczcs"));
    r.rule();
    r.field(QStringLiteral("本次充值："), QStringLiteral("Meo_bcczje"));
    // The caption's box is sized from this text, 14 mm for its 8 units, and is not measured again:
    // a longer caption set later wraps inside it.
    r.field(QStringLiteral("实际金额"), QStringLiteral("Meo_crcs_je"), QString(), QStringLiteral("Meo_crcs_je_title"));
    // At 16 units this caption needs about 26.7 mm, still below the 33.6 mm cap, so it stays on
    // one line.
    r.field(QStringLiteral("充值后的卡内余额"), QStringLiteral("Meo_czh_cs_je"), QString(),
            QStringLiteral("Meo_czh_cs_je_title"));
    r.rule();
    r.text(QStringLiteral("Meo_end1"));
    r.text(QStringLiteral("Meo_end2"));
    r.text(QStringLiteral("Meo_dian1"), QStringLiteral("."));
    Report rep = r.report();
    rep.tmpl().name = QStringLiteral("TopUpReceipt");
    return rep;
}

Report shift()
{
    ReceiptLayout r(58, QStringLiteral("宋体"), 9, kPaper58);
    r.text(QStringLiteral("Meo_title1"), QString(), HAlign::Center, true, 11);
    r.text(QStringLiteral("Meo_title2"), QString(), HAlign::Center);
    r.text(QString(), QStringLiteral("交班综合信息"), HAlign::Center, true);
    r.field(QStringLiteral("交班时间："), QStringLiteral("Meo_jb_time1"));
    // Has no caption and takes the full width, so it starts at the left edge, not under the value
    // above.
    r.text(QStringLiteral("Meo_jb_time2"));
    r.field(QStringLiteral("操 作 员："), QStringLiteral("Meo_czy"));
    // The separators are unnamed and receive generated names, so repeating them causes no clash.
    r.text(QString(), dots());
    r.field(QStringLiteral("现金消费："), QStringLiteral("Meo_xjxf"));
    r.field(QStringLiteral("储值卡消费："), QStringLiteral("Meo_czkxf"));
    r.field(QStringLiteral("合计消费："), QStringLiteral("Meo_hjxf"));
    r.text(QString(), dots());
    r.field(QStringLiteral("会员充值："), QStringLiteral("Meo_hycz"));
    r.text(QString(), dots());
    r.field(QStringLiteral("其它收入："), QStringLiteral("Meo_qitashouru"));
    r.field(QStringLiteral("其它支出："), QStringLiteral("Meo_qitazhichu"));
    r.text(QString(), dots());
    r.field(QStringLiteral("营业收入："), QStringLiteral("Meo_yingyeshouru"));
    r.field(QStringLiteral("实收现金："), QStringLiteral("Meo_shishouxj"));
    r.text(QString(), dots());
    r.text(QStringLiteral("Meo_end1"));
    r.text(QStringLiteral("Meo_end2"));
    r.text(QString(), QStringLiteral("."));
    r.text(QString(), QStringLiteral("."));
    Report rep = r.report();
    rep.tmpl().name = QStringLiteral("ShiftReceipt");
    // Replaces the layout's 0, which stands for a page as long as its content. Unwrapped, the
    // lines above add up to about 107 mm, well within this length.
    rep.tmpl().page.height = 297; // the shift receipt's page is 58 x 297 mm
    return rep;
}

} // namespace kv::report::receipts
