// The report designer's open and save dialogs: the template kinds they
// offer and everything they show read Chinese, with Qt's Chinese texts
// installed as the till installs them.
#include "client/core/kit/report/ReportDesigner.h"
#include "support/EnglishText.h"

#include <gtest/gtest.h>

namespace {

TEST(ReportDesignerFiles, OpenAndSaveDialogsOfferTheTemplatesInChinese)
{
    kvtest::ChineseQt chinese;
    kv::report::ReportDesigner designer;
    designer.show();
    kvtest::FileDialogWatch files;
    designer.BtnOpenClick();
    designer.BtnSaveAsClick();
    EXPECT_EQ(files.captions, (QStringList{QStringLiteral("打开报表模板"), QStringLiteral("保存报表模板")}));
    EXPECT_EQ(files.kinds, (QStringList{QStringLiteral("报表模板文件 (*.fr3 *.rmf)"), QStringLiteral("报表模板文件 (*.fr3 *.rmf)")}));
    EXPECT_TRUE(files.english.isEmpty()) << files.english.join(QLatin1Char('\n')).toStdString();
}

} // namespace
