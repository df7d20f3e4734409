#!/usr/bin/python3
# Makes the example workbook of the gift import, "兑换商品资料导入模板.xls"
# (BIFF8, with xlwt: Debian package python3-xlwt): the header row the import
# reads and two example gifts.
# Run from anywhere: /usr/bin/python3 client/sales/make_gift_template.py
import os

import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))

book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("Sheet1")
bold = xlwt.easyxf("font: bold on")
headers = ["商品编号", "商品名称", "条形码", "库存数量", "兑换积分", "备注"]
for col, text in enumerate(headers):
    sheet.write(0, col, text, bold)
    sheet.col(col).width = 256 * 14
rows = [
    ["LP0001", "保温杯", "6901234567890", 20, 300, "示例，导入前请删除"],
    ["LP0002", "雨伞", "", 15, 150, ""],
]
for r, values in enumerate(rows, start=1):
    for col, value in enumerate(values):
        sheet.write(r, col, value)
book.save(os.path.join(HERE, "兑换商品资料导入模板.xls"))
