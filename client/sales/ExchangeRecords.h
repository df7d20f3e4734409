#pragma once
// The exchange records (Tfrmjf_to_lp_search, "商品兑换查询"): the completed
// gift lines of the points exchanges with the member's name, of all members
// or of one member (opened from the exchange window's "兑换历史").
#include "client/reports/QueryFrame.h"

namespace kv::gifts {
// The query: one row per completed line (identical lines of one exchange
// stay apart), members without a row in hyxx left out, newest first.
kv::reports::QueryDef exchangeRecordsQuery();
} // namespace kv::gifts

class Tfrmjf_to_lp_search : public kv::reports::RecordQueryWindow {
    Q_OBJECT
public:
    explicit Tfrmjf_to_lp_search(QWidget *parent = nullptr);

public Q_SLOTS:
    // With share::ExchangeHistoryOfMember: the lines of share::HistoryKey.
    void FormShow() override;
    // All members' lines again (the one-member opening is over).
    void TBtnRefreshClick() override;
};
