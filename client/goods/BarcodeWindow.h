#pragma once
// The label window Tfrmprintbarcode ("打印商品条形码"): tick goods in a list
// narrowed by category or search, choose the bar type and what the bars
// carry, and print one label per ticked goods item (LabelSheet.h).
//
// The ticks belong to this window alone (a set of goods numbers): another
// till's ticks are never printed here, closing the window forgets them,
// and no goods row is written or locked for them.
#include "client/goods/LabelSheet.h"

#include <QDialog>
#include <QSet>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSplitter;

namespace kv {
class DataGrid;
}
namespace kv::goods {
class CategoryTree;
struct Filter;
}

class Tfrmprintbarcode : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmprintbarcode(QWidget *parent = nullptr);

    kv::goods::CategoryTree *TreeView1;
    QSplitter *Splitter1;
    QLineEdit *Edtstr;
    QPushButton *Btnsearch, *Btnprint;
    QRadioButton *Rad1, *Rad2;
    QComboBox *Cmbtmfs;
    kv::DataGrid *DBGridEh1;
    QMenu *PopupMenu1;

    // The ticked goods numbers.
    const QSet<QString> &ticks() const { return m_ticks; }
    // Ticks or clears the goods of a displayed row.
    void setTicked(int row, bool on);
    // The label data of the ticked goods (all of them, listed or not).
    bool readLabels(QList<kv::goods::LabelItem> *items);

public Q_SLOTS:
    void FormShow();
    void TreeView1Change(const QString &name, bool isRoot);
    void BtnsearchClick();
    void printbarcode_select_allClick();
    void printbarcode_unselect_allClick();
    void BtnprintClick();

private:
    bool loadList(const kv::goods::Filter &f);
    bool m_loadingTree = false;
    QSet<QString> m_ticks;
    QStringList m_filterConditions;
    QVariantList m_filterBinds;
};
