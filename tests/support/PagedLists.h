#pragma once
// Lists read a page at a time in the tests: a member table bigger than a
// page (the wait for the pages and footers read: support/Reads.h).
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kit/grid/GridPager.h"
#include "common/Money.h"
#include "support/Reads.h"

#include <QString>

namespace kvtest {

// Members P00001 .. P<n>: name "会员<i>", odd i 男 and even i 女, no card
// kind, balance (i * 37) % 1000 + 0.25, points i % 10, visits i % 3.
inline QString manyMembersSql(int n)
{
    return QStringLiteral("insert into hyxx (hykh, hyxm, pyjm, hyxb, hyzt, zkk, czk, jck, knye, hyjf, ljxfcs) "
                          "select concat('P', lpad(seq, 5, '0')), concat('会员', seq), 'HY', "
                          "if(seq % 2 = 1, '男', '女'), '可用', '不使用', '不使用', '不使用', "
                          "(seq * 37) % 1000 + 0.25, seq % 10, seq % 3 from seq_1_to_%1")
        .arg(n);
}

inline kv::Money manyMembersBalance(int i)
{
    return *kv::Money::fromRaw(qint64((i * 37) % 1000) * kv::Money::Scale + 2500);
}

} // namespace kvtest
