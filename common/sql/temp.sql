-- temp.mdb: the till's scratch lines of the documents being entered.
-- Amounts, rates and points are TEXT holding the fixed-point text they are
-- written with ("12.5000"), so SQLite never turns them into doubles.

-- Goods lines of a sale or member return, grouped by `xfid_bak` (bill
-- number followed by the till's name).
CREATE TABLE tempxfsp (
    xfid_bak TEXT,
    spid TEXT,
    spmc TEXT,
    dj TEXT,
    zk TEXT,
    zhdj TEXT,
    sl INTEGER,
    hjje TEXT,
    sdjf TEXT,
    mxbz TEXT
);

-- Lines picked while a stock-in, purchase-return or gift picker is open.
-- `jhj`: purchase or return unit price, or the points of one gift.
CREATE TABLE templssp (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    spid TEXT,
    spmc TEXT,
    sptm TEXT,
    spgg TEXT,
    dw TEXT,
    jhj TEXT,
    sl INTEGER,
    zk TEXT,
    zhdj TEXT,
    zje TEXT
);
