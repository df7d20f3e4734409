-- kvmember30: every table of the shop database and the rows it starts with.
--
-- Loaded by kv::schema::loadDatabase() into a database it has created and
-- selected, so the script names no database. Statements end with ";" at the
-- end of a line; lines starting with "--" are comments.
--
-- Types: money, points, rates and quantities with fractions DECIMAL(19,4);
-- booleans TINYINT(1); dates DATETIME; bill and time keys text.
-- Text columns hold NULL until written unless a default is given.

-- ---------------------------------------------------------------------------
-- Administration and system
-- ---------------------------------------------------------------------------

CREATE TABLE `baseset` (
    `gs_name` VARCHAR(100) DEFAULT NULL,
    `gs_fr` VARCHAR(50) DEFAULT NULL,
    `gs_dh` VARCHAR(50) DEFAULT NULL,
    `gs_dz` VARCHAR(255) DEFAULT NULL,
    `print_name` VARCHAR(255) DEFAULT NULL,
    `isprintxiaopiao` TINYINT(1) DEFAULT 0,
    `printtitle` VARCHAR(100) DEFAULT NULL,
    `printtitle2` VARCHAR(100) DEFAULT NULL,
    `printend1` VARCHAR(100) DEFAULT NULL,
    `printend2` VARCHAR(100) DEFAULT NULL,
    `is_auto_hykh` TINYINT(1) DEFAULT 0,
    `hyid_length` INT DEFAULT 6,
    `is_auto_spid` TINYINT(1) DEFAULT 0,
    `spid_length` INT DEFAULT 6,
    `hyxf_money_select` TINYINT(1) DEFAULT 0,
    `DownZdsj` TINYINT(1) DEFAULT 0,
    `Is_IC_Read` TINYINT(1) DEFAULT 0,
    `IC_Ckh` INT DEFAULT 0,
    `IC_Btl` INT DEFAULT 115200,
    `mrsjtx_alert` TINYINT(1) DEFAULT 0,
    `mrtx_show_index` INT DEFAULT 0,
    `mrtx_knye` INT DEFAULT 0,
    `mrtx_sycs` INT DEFAULT 0,
    `mrtx_srtx` INT DEFAULT 7,
    `softname` VARCHAR(100) DEFAULT NULL,
    `backpath` VARCHAR(255) DEFAULT NULL,
    `auto_backup` TINYINT(1) DEFAULT 0,
    `auto_backup_time` VARCHAR(20) DEFAULT NULL,
    `exit_back_hint` TINYINT(1) DEFAULT 0,
    `LastBackDate` VARCHAR(20) DEFAULT NULL,
    `time_backup` INT DEFAULT 6,
    `time_restore` INT DEFAULT 30
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Operators and their rights: one column per right, in the order of the
-- rights tree. A new operator holds no right until one is granted.
CREATE TABLE `operator` (
    `id` INT NOT NULL AUTO_INCREMENT,
    `czy` VARCHAR(50) NOT NULL,
    `pass` VARCHAR(255) DEFAULT NULL,
    `xtgl_modi_pass` TINYINT(1) DEFAULT 0,
    `xtgl_add_edit_user` TINYINT(1) DEFAULT 0,
    `xtgl_setquanxian` TINYINT(1) DEFAULT 0,
    `xtgl_xtcs` TINYINT(1) DEFAULT 0,
    `xtgl_jbtj` TINYINT(1) DEFAULT 0,
    `xtgl_ksjb` TINYINT(1) DEFAULT 0,
    `xtgl_sjtx` TINYINT(1) DEFAULT 0,
    `xtgl_mrtx` TINYINT(1) DEFAULT 0,
    `base_addhy` TINYINT(1) DEFAULT 0,
    `base_edithy` TINYINT(1) DEFAULT 0,
    `base_deletehy` TINYINT(1) DEFAULT 0,
    `base_addxf` TINYINT(1) DEFAULT 0,
    `base_editxf` TINYINT(1) DEFAULT 0,
    `base_deletexf` TINYINT(1) DEFAULT 0,
    `base_hyth` TINYINT(1) DEFAULT 0,
    `base_hyxfjf_edit` TINYINT(1) DEFAULT 0,
    `base_spzlgl` TINYINT(1) DEFAULT 0,
    `base_spzlgl_add` TINYINT(1) DEFAULT 0,
    `base_spzlgl_edit` TINYINT(1) DEFAULT 0,
    `base_spzlgl_delete` TINYINT(1) DEFAULT 0,
    `base_spzlgl_In_excel` TINYINT(1) DEFAULT 0,
    `base_dhzlgl` TINYINT(1) DEFAULT 0,
    `base_hykset` TINYINT(1) DEFAULT 0,
    `base_hyzyset` TINYINT(1) DEFAULT 0,
    `base_hyzjlxset` TINYINT(1) DEFAULT 0,
    `base_hyxqahset` TINYINT(1) DEFAULT 0,
    `base_xfjejfset` TINYINT(1) DEFAULT 0,
    `base_xfcsjfset` TINYINT(1) DEFAULT 0,
    `base_splbset` TINYINT(1) DEFAULT 0,
    `base_spggset` TINYINT(1) DEFAULT 0,
    `base_jldwset` TINYINT(1) DEFAULT 0,
    `base_ghsset` TINYINT(1) DEFAULT 0,
    `base_gsxxedit` TINYINT(1) DEFAULT 0,
    `spgl_spcgrk` TINYINT(1) DEFAULT 0,
    `spgl_spcgrk_addnew` TINYINT(1) DEFAULT 0,
    `spgl_spcgrkmanage` TINYINT(1) DEFAULT 0,
    `spgl_spcgrkmanage_fk` TINYINT(1) DEFAULT 0,
    `spgl_spcgrkmanage_delete` TINYINT(1) DEFAULT 0,
    `spgl_spcgrkmanage_designer` TINYINT(1) DEFAULT 0,
    `spgl_spcgth` TINYINT(1) DEFAULT 0,
    `spgl_spcgthmanage` TINYINT(1) DEFAULT 0,
    `spgl_spcgthmanage_tk` TINYINT(1) DEFAULT 0,
    `spgl_spcgthmanage_delete` TINYINT(1) DEFAULT 0,
    `spgl_spcgthmanage_designer` TINYINT(1) DEFAULT 0,
    `spgl_kctj` TINYINT(1) DEFAULT 0,
    `spgl_kctj_cbj` TINYINT(1) DEFAULT 0,
    `spgl_kcalert` TINYINT(1) DEFAULT 0,
    `spgl_kcalert_edit` TINYINT(1) DEFAULT 0,
    `hyyw_hyxx` TINYINT(1) DEFAULT 0,
    `hyyw_hyxxl_in_excel` TINYINT(1) DEFAULT 0,
    `hyyw_hychongzhi` TINYINT(1) DEFAULT 0,
    `hyyw_hychongzhi_jfedit` TINYINT(1) DEFAULT 0,
    `hyyw_hyztset` TINYINT(1) DEFAULT 0,
    `hyyw_hyhk_bk` TINYINT(1) DEFAULT 0,
    `hyyw_hyjfdh` TINYINT(1) DEFAULT 0,
    `hyyw_hyzz` TINYINT(1) DEFAULT 0,
    `hyyw_exportmobile` TINYINT(1) DEFAULT 0,
    `hyyw_hyjfinfo` TINYINT(1) DEFAULT 0,
    `hyyw_hygs` TINYINT(1) DEFAULT 0,
    `hyyw_unhygs` TINYINT(1) DEFAULT 0,
    `hyyw_hyxx_hyjf_zero` TINYINT(1) DEFAULT 0,
    `hyyw_hyxx_knye_zero` TINYINT(1) DEFAULT 0,
    `hyyw_hyxx_sycs_zero` TINYINT(1) DEFAULT 0,
    `hyyw_hyxx_ljxfje_zero` TINYINT(1) DEFAULT 0,
    `hyyw_hyxx_ljxfcs_zero` TINYINT(1) DEFAULT 0,
    `hyyw_hyxx_ljczje_zero` TINYINT(1) DEFAULT 0,
    `hyyw_hyxx_ljczcs_zero` TINYINT(1) DEFAULT 0,
    `hyyw_hyxx_setgrid` TINYINT(1) DEFAULT 0,
    `hyyw_hyxx_savegrid` TINYINT(1) DEFAULT 0,
    `cwgl_ghsyfk` TINYINT(1) DEFAULT 0,
    `cwgl_ghsyfk_fk` TINYINT(1) DEFAULT 0,
    `cwgl_ghsyfk_designer` TINYINT(1) DEFAULT 0,
    `cwgl_ghsytk` TINYINT(1) DEFAULT 0,
    `cwgl_ghsytk_tk` TINYINT(1) DEFAULT 0,
    `cwgl_ghsytk_designer` TINYINT(1) DEFAULT 0,
    `cwgl_szlx` TINYINT(1) DEFAULT 0,
    `cwgl_qtsr_zc` TINYINT(1) DEFAULT 0,
    `cwgl_qtsr_zc_search` TINYINT(1) DEFAULT 0,
    `cwgl_qtsr_zc_search_delete` TINYINT(1) DEFAULT 0,
    `tjcx_ghsbill` TINYINT(1) DEFAULT 0,
    `tjcx_ghsbill_designer_gh_ls` TINYINT(1) DEFAULT 0,
    `tjcx_ghsbill_designer_gh_hz` TINYINT(1) DEFAULT 0,
    `tjcx_ghsbill_designer_billinfo` TINYINT(1) DEFAULT 0,
    `tjcx_spcginfo` TINYINT(1) DEFAULT 0,
    `tjcx_spcginfo_designer_ls` TINYINT(1) DEFAULT 0,
    `tjcx_spcginfo_designer_hz` TINYINT(1) DEFAULT 0,
    `tjcx_hyinfo` TINYINT(1) DEFAULT 0,
    `tjcx_hyxfhz` TINYINT(1) DEFAULT 0,
    `tjcx_hyxfmx` TINYINT(1) DEFAULT 0,
    `tjcx_hyjckxfmx` TINYINT(1) DEFAULT 0,
    `tjcx_hyczinfo` TINYINT(1) DEFAULT 0,
    `tjcx_hygbfinfo` TINYINT(1) DEFAULT 0,
    `tjcx_spxfhz` TINYINT(1) DEFAULT 0,
    `tjcx_spxfmx` TINYINT(1) DEFAULT 0,
    `tjcx_splbxfhz` TINYINT(1) DEFAULT 0,
    `tjcx_spdhmx` TINYINT(1) DEFAULT 0,
    `tjcx_spxfsl_index` TINYINT(1) DEFAULT 0,
    `tjcx_hyxfje_index` TINYINT(1) DEFAULT 0,
    `tjcx_spdhsl_index` TINYINT(1) DEFAULT 0,
    `tjcx_hyjfdh_index` TINYINT(1) DEFAULT 0,
    `tjcx_hyljcz_index` TINYINT(1) DEFAULT 0,
    `tjcx_zhtj` TINYINT(1) DEFAULT 0,
    PRIMARY KEY (`id`),
    UNIQUE KEY `uk_operator_czy` (`czy`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE `sjtx` (
    `id` INT NOT NULL AUTO_INCREMENT,
    `hykh` VARCHAR(50) DEFAULT NULL,
    `txlx` INT DEFAULT NULL,
    `txfs` INT DEFAULT NULL,
    `txfsmc` VARCHAR(20) DEFAULT NULL,
    `txsj` VARCHAR(20) DEFAULT NULL,
    `txsjmc` VARCHAR(50) DEFAULT NULL,
    `txnr` VARCHAR(255) DEFAULT NULL,
    `txzt` INT DEFAULT 0,
    `sflx` VARCHAR(10) DEFAULT NULL,
    `lxjg` VARCHAR(255) DEFAULT NULL,
    `birthday_ts` INT DEFAULT NULL,
    PRIMARY KEY (`id`),
    KEY `ix_sjtx_hykh` (`hykh`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- The clients connected to the server. No primary key: the rows must keep
-- the order in which the clients connected (row k = connection k).
CREATE TABLE `cstate` (
    `Client_IP` VARCHAR(64) DEFAULT NULL,
    `Client_User` VARCHAR(100) DEFAULT NULL,
    `Client_Port` VARCHAR(10) DEFAULT NULL,
    `Client_InTime` DATETIME DEFAULT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE `fieldshow` (
    `id` INT NOT NULL AUTO_INCREMENT,
    `table_name` VARCHAR(30) DEFAULT NULL,
    `field_name` VARCHAR(50) DEFAULT NULL,
    `f_name` VARCHAR(50) DEFAULT NULL,
    `f_width` INT DEFAULT NULL,
    `index_id` INT DEFAULT NULL,
    `is_show` TINYINT(1) DEFAULT 1,
    PRIMARY KEY (`id`),
    KEY `ix_fieldshow_field` (`table_name`, `field_name`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- ---------------------------------------------------------------------------
-- Members and cards
-- ---------------------------------------------------------------------------

-- Counters, balances and points start at 0: the member editor does not
-- write the totals, and the postings add to them.
CREATE TABLE `hyxx` (
    `id` INT NOT NULL AUTO_INCREMENT,
    `hykh` VARCHAR(50) NOT NULL,
    `hyxm` VARCHAR(50) DEFAULT NULL,
    `pyjm` VARCHAR(50) DEFAULT NULL,
    `hyxb` VARCHAR(10) DEFAULT NULL,
    `hyzt` VARCHAR(10) DEFAULT NULL,
    `bkrq` DATETIME DEFAULT NULL,
    `dqrq` DATETIME DEFAULT NULL,
    `birth_type` VARCHAR(10) DEFAULT NULL,
    `birthday` VARCHAR(10) DEFAULT NULL,
    `zkk` VARCHAR(50) DEFAULT NULL,
    `czk` VARCHAR(50) DEFAULT NULL,
    `jck` VARCHAR(50) DEFAULT NULL,
    `hyjf` DECIMAL(19,4) DEFAULT 0,
    `knye` DECIMAL(19,4) DEFAULT 0,
    `sycs` DECIMAL(19,4) DEFAULT 0,
    `ljxfje` DECIMAL(19,4) DEFAULT 0,
    `ljxfcs` INT DEFAULT 0,
    `ljczje` DECIMAL(19,4) DEFAULT 0,
    `ljczcs` DECIMAL(19,4) DEFAULT 0,
    `ljxfdhxj` DECIMAL(19,4) DEFAULT 0,
    `hyzy` VARCHAR(50) DEFAULT NULL,
    `mobile` VARCHAR(50) DEFAULT NULL,
    `zjlx` VARCHAR(50) DEFAULT NULL,
    `zjhm` VARCHAR(50) DEFAULT NULL,
    `xqah` VARCHAR(50) DEFAULT NULL,
    `email` VARCHAR(100) DEFAULT NULL,
    `lxdz` VARCHAR(255) DEFAULT NULL,
    `zhxfsj` VARCHAR(20) DEFAULT NULL,
    `bz` VARCHAR(255) DEFAULT NULL,
    `hypass` VARCHAR(100) DEFAULT '',
    `jsr` VARCHAR(50) DEFAULT NULL,
    `zdsj` TINYINT(1) DEFAULT 0,
    `pic_type` VARCHAR(20) DEFAULT NULL,
    `pic` MEDIUMBLOB DEFAULT NULL,
    -- The name when it holds any character other than the common Chinese
    -- ones (else NULL): a text with such a character is found in names
    -- through this small index instead of every name. Not part of SELECT *.
    `hyxm_other` VARCHAR(50) AS (IF(`hyxm` REGEXP '[^一-龥]', `hyxm`, NULL)) PERSISTENT INVISIBLE,
    PRIMARY KEY (`id`),
    UNIQUE KEY `uk_hyxx_hykh` (`hykh`),
    KEY `ix_hyxx_hyxm` (`hyxm`),
    KEY `ix_hyxx_pyjm` (`pyjm`),
    KEY `ix_hyxx_mobile` (`mobile`),
    KEY `ix_hyxx_hyxm_other` (`hyxm_other`),
    -- The card levels named: renaming or deleting a level reads and locks
    -- only the members of that level, not every member row.
    KEY `ix_hyxx_zkk` (`zkk`),
    KEY `ix_hyxx_czk` (`czk`),
    KEY `ix_hyxx_jck` (`jck`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE `hyzkk` (
    `id` INT NOT NULL AUTO_INCREMENT,
    `zkkjb` VARCHAR(50) DEFAULT NULL,
    `zk` DECIMAL(19,4) DEFAULT 1,
    `sjjf1` DECIMAL(19,4) DEFAULT 0,
    `sjjf2` DECIMAL(19,4) DEFAULT 0,
    PRIMARY KEY (`id`),
    KEY `ix_hyzkk_zkkjb` (`zkkjb`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE `hyczk` (
    `id` INT NOT NULL AUTO_INCREMENT,
    `czkjb` VARCHAR(50) DEFAULT NULL,
    `czkzl` VARCHAR(50) DEFAULT NULL,
    `yhzl_type` INT DEFAULT 0,
    `yhl` DECIMAL(19,4) DEFAULT 0,
    `ljxf` DECIMAL(19,4) DEFAULT 0,
    `yhje` DECIMAL(19,4) DEFAULT 0,
    `yhsm` VARCHAR(255) DEFAULT NULL,
    PRIMARY KEY (`id`),
    KEY `ix_hyczk_czkjb` (`czkjb`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE `hyjck` (
    `id` INT NOT NULL AUTO_INCREMENT,
    `jckjb` VARCHAR(50) DEFAULT NULL,
    `ljxf` DECIMAL(19,4) DEFAULT 0,
    `cs` DECIMAL(19,4) DEFAULT 0,
    `yhsm` VARCHAR(255) DEFAULT NULL,
    PRIMARY KEY (`id`),
    KEY `ix_hyjck_jckjb` (`jckjb`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE `hyzy` (
    `id` INT NOT NULL AUTO_INCREMENT,
    `hyzy` VARCHAR(50) DEFAULT NULL,
    `pyjm` VARCHAR(50) DEFAULT NULL,
    PRIMARY KEY (`id`),
    UNIQUE KEY `uk_hyzy_hyzy` (`hyzy`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE `hyzjlx` (
    `id` INT NOT NULL AUTO_INCREMENT,
    `zjmc` VARCHAR(50) DEFAULT NULL,
    `pyjm` VARCHAR(50) DEFAULT NULL,
    PRIMARY KEY (`id`),
    UNIQUE KEY `uk_hyzjlx_zjmc` (`zjmc`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE `hyxqah` (
    `id` INT NOT NULL AUTO_INCREMENT,
    `xqah` VARCHAR(50) DEFAULT NULL,
    `pyjm` VARCHAR(50) DEFAULT NULL,
    PRIMARY KEY (`id`),
    UNIQUE KEY `uk_hyxqah_xqah` (`xqah`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Points log; `jfid` is the time of the change, to the second, not unique.
CREATE TABLE `hyjfinfo` (
    `id` INT NOT NULL AUTO_INCREMENT,
    `jfid` VARCHAR(20) DEFAULT NULL,
    `hykh` VARCHAR(50) DEFAULT NULL,
    `jf` DECIMAL(19,4) DEFAULT 0,
    `jflx` VARCHAR(20) DEFAULT NULL,
    `remark` VARCHAR(255) DEFAULT NULL,
    `czy` VARCHAR(50) DEFAULT NULL,
    PRIMARY KEY (`id`),
    KEY `ix_hyjfinfo_hykh` (`hykh`),
    KEY `ix_hyjfinfo_jfid` (`jfid`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Top-ups and transfers; `czid` is the time of the top-up, not unique.
-- `yhje` stays empty on count-card top-ups and transfers.
CREATE TABLE `chongzhi` (
    `id` INT NOT NULL AUTO_INCREMENT,
    `czid` VARCHAR(20) DEFAULT NULL,
    `hykh` VARCHAR(50) DEFAULT NULL,
    `czje` DECIMAL(19,4) DEFAULT 0,
    `yhje` DECIMAL(19,4) DEFAULT NULL,
    `sjczje` DECIMAL(19,4) DEFAULT 0,
    `czy` VARCHAR(50) DEFAULT NULL,
    `bz` VARCHAR(255) DEFAULT NULL,
    PRIMARY KEY (`id`),
    KEY `ix_chongzhi_hykh` (`hykh`),
    KEY `ix_chongzhi_czid` (`czid`),
    KEY `ix_chongzhi_czy_czid` (`czy`, `czid`),
    KEY `ix_chongzhi_hykh_sums` (`hykh`, `czje`, `yhje`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- ---------------------------------------------------------------------------
-- Goods and stock
-- ---------------------------------------------------------------------------

-- `lbid` -1: no category. Stock, cost price, last purchase price and the
-- label tick start at 0.
CREATE TABLE `kcxx` (
    `id` INT NOT NULL AUTO_INCREMENT,
    `bh` VARCHAR(50) NOT NULL,
    `spmc` VARCHAR(100) DEFAULT NULL,
    `pyjm` VARCHAR(100) DEFAULT NULL,
    `sptm` VARCHAR(50) DEFAULT NULL,
    `spgg` VARCHAR(50) DEFAULT NULL,
    `dw` VARCHAR(20) DEFAULT NULL,
    `lbid` INT DEFAULT -1,
    `jj` DECIMAL(19,4) DEFAULT 0,
    `sj` DECIMAL(19,4) DEFAULT 0,
    `cbj` DECIMAL(19,4) DEFAULT 0,
    `zdsj` DECIMAL(19,4) DEFAULT 0,
    `kcsl` INT DEFAULT 0,
    `kcsx` INT DEFAULT 0,
    `kcxx` INT DEFAULT 0,
    `zjjhrq` VARCHAR(20) DEFAULT NULL,
    `zjjj` DECIMAL(19,4) DEFAULT 0,
    `tmselect` INT DEFAULT 0,
    `bz` VARCHAR(255) DEFAULT NULL,
    PRIMARY KEY (`id`),
    UNIQUE KEY `uk_kcxx_bh` (`bh`),
    KEY `ix_kcxx_spmc` (`spmc`),
    KEY `ix_kcxx_pyjm` (`pyjm`),
    KEY `ix_kcxx_sptm` (`sptm`),
    KEY `ix_kcxx_lbid` (`lbid`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Categories as a tree; the root "所有类别" has id 0 (seed row below).
CREATE TABLE `splb` (
    `id` INT NOT NULL AUTO_INCREMENT,
    `lb_name` VARCHAR(100) DEFAULT NULL,
    `pid` INT DEFAULT 0,
    `haschild` TINYINT(1) DEFAULT 0,
    `pyjm` VARCHAR(100) DEFAULT NULL,
    PRIMARY KEY (`id`),
    UNIQUE KEY `uk_splb_lb_name` (`lb_name`),
    KEY `ix_splb_pid` (`pid`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE `jldw` (
    `id` INT NOT NULL AUTO_INCREMENT,
    `dwmc` VARCHAR(20) DEFAULT NULL,
    PRIMARY KEY (`id`),
    UNIQUE KEY `uk_jldw_dwmc` (`dwmc`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE `ggdw` (
    `id` INT NOT NULL AUTO_INCREMENT,
    `ggmc` VARCHAR(50) DEFAULT NULL,
    PRIMARY KEY (`id`),
    UNIQUE KEY `uk_ggdw_ggmc` (`ggmc`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- ---------------------------------------------------------------------------
-- Purchasing and suppliers
-- ---------------------------------------------------------------------------

CREATE TABLE `ghsxx` (
    `id` INT NOT NULL AUTO_INCREMENT,
    `ghsmc` VARCHAR(100) NOT NULL,
    `pyjm` VARCHAR(100) DEFAULT NULL,
    `lxr` VARCHAR(50) DEFAULT NULL,
    `dh` VARCHAR(50) DEFAULT NULL,
    `cz` VARCHAR(50) DEFAULT NULL,
    `lxdz` VARCHAR(255) DEFAULT NULL,
    `yhzh` VARCHAR(100) DEFAULT NULL,
    PRIMARY KEY (`id`),
    UNIQUE KEY `uk_ghsxx_ghsmc` (`ghsmc`),
    KEY `ix_ghsxx_pyjm` (`pyjm`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Stock-in slips. Amounts a posting leaves out are 0: later payments add
-- to them.
CREATE TABLE `rkd` (
    `id` INT NOT NULL AUTO_INCREMENT,
    `rkid` VARCHAR(30) NOT NULL,
    `ghs` VARCHAR(100) DEFAULT NULL,
    `rkrq` DATETIME DEFAULT NULL,
    `fkfs` VARCHAR(10) DEFAULT NULL,
    `yfje` DECIMAL(19,4) DEFAULT 0,
    `yf` DECIMAL(19,4) DEFAULT 0,
    `wfje` DECIMAL(19,4) DEFAULT 0,
    `czy` VARCHAR(50) DEFAULT NULL,
    `bz` VARCHAR(255) DEFAULT NULL,
    PRIMARY KEY (`id`),
    UNIQUE KEY `uk_rkd_rkid` (`rkid`),
    KEY `ix_rkd_rkrq` (`rkrq`),
    KEY `ix_rkd_ghs` (`ghs`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Stock-in lines; pending lines are keyed by `rkid_bak` (slip number and
-- till name). The same goods may stand on two lines of one slip.
CREATE TABLE `rkinfo` (
    `id` INT NOT NULL AUTO_INCREMENT,
    `rkid` VARCHAR(30) DEFAULT NULL,
    `rkid_bak` VARCHAR(80) DEFAULT NULL,
    `rkrq` DATETIME DEFAULT NULL,
    `ghs` VARCHAR(100) DEFAULT NULL,
    `spid` VARCHAR(50) DEFAULT NULL,
    `spmc` VARCHAR(100) DEFAULT NULL,
    `sptm` VARCHAR(50) DEFAULT NULL,
    `spgg` VARCHAR(50) DEFAULT NULL,
    `dw` VARCHAR(20) DEFAULT NULL,
    `sl` INT DEFAULT 0,
    `jhj` DECIMAL(19,4) DEFAULT 0,
    `zk` DECIMAL(19,4) DEFAULT 1,
    `zhdj` DECIMAL(19,4) DEFAULT 0,
    `zje` DECIMAL(19,4) DEFAULT 0,
    `czy` VARCHAR(50) DEFAULT NULL,
    PRIMARY KEY (`id`),
    KEY `ix_rkinfo_rkid` (`rkid`),
    KEY `ix_rkinfo_rkid_bak` (`rkid_bak`),
    KEY `ix_rkinfo_spid` (`spid`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Purchase-return slips. Amounts a posting leaves out are 0: later refunds
-- add to them.
CREATE TABLE `thd` (
    `id` INT NOT NULL AUTO_INCREMENT,
    `thid` VARCHAR(30) NOT NULL,
    `ghs` VARCHAR(100) DEFAULT NULL,
    `thrq` DATETIME DEFAULT NULL,
    `tkfs` VARCHAR(10) DEFAULT NULL,
    `ytje` DECIMAL(19,4) DEFAULT 0,
    `yt` DECIMAL(19,4) DEFAULT 0,
    `wtje` DECIMAL(19,4) DEFAULT 0,
    `czy` VARCHAR(50) DEFAULT NULL,
    `bz` VARCHAR(255) DEFAULT NULL,
    PRIMARY KEY (`id`),
    UNIQUE KEY `uk_thd_thid` (`thid`),
    KEY `ix_thd_thrq` (`thrq`),
    KEY `ix_thd_ghs` (`ghs`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Purchase-return lines; pending lines are keyed by `thid_bak`. `id`
-- names one line (the slip window edits and deletes its lines one by one).
CREATE TABLE `thinfo` (
    `id` INT NOT NULL AUTO_INCREMENT,
    `thid` VARCHAR(30) DEFAULT NULL,
    `thid_bak` VARCHAR(80) DEFAULT NULL,
    `thrq` DATETIME DEFAULT NULL,
    `ghs` VARCHAR(100) DEFAULT NULL,
    `spid` VARCHAR(50) DEFAULT NULL,
    `spmc` VARCHAR(100) DEFAULT NULL,
    `sptm` VARCHAR(50) DEFAULT NULL,
    `spgg` VARCHAR(50) DEFAULT NULL,
    `dw` VARCHAR(20) DEFAULT NULL,
    `sl` INT DEFAULT 0,
    `dj` DECIMAL(19,4) DEFAULT 0,
    `zk` DECIMAL(19,4) DEFAULT 1,
    `zhdj` DECIMAL(19,4) DEFAULT 0,
    `zje` DECIMAL(19,4) DEFAULT 0,
    `czy` VARCHAR(50) DEFAULT NULL,
    PRIMARY KEY (`id`),
    KEY `ix_thinfo_thid` (`thid`),
    KEY `ix_thinfo_thid_bak` (`thid_bak`),
    KEY `ix_thinfo_spid` (`spid`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Purchasing journal: one row per line of a stock-in ("rk") or purchase
-- return ("tk") slip.
CREATE TABLE `spzhd` (
    `id` INT NOT NULL AUTO_INCREMENT,
    `djh` VARCHAR(30) DEFAULT NULL,
    `djlx` VARCHAR(20) DEFAULT NULL,
    `bj` VARCHAR(10) DEFAULT NULL,
    `kdrq` DATETIME DEFAULT NULL,
    `ghs` VARCHAR(100) DEFAULT NULL,
    `spid` VARCHAR(50) DEFAULT NULL,
    `spmc` VARCHAR(100) DEFAULT NULL,
    `sptm` VARCHAR(50) DEFAULT NULL,
    `spgg` VARCHAR(50) DEFAULT NULL,
    `dw` VARCHAR(20) DEFAULT NULL,
    `sl` INT DEFAULT 0,
    `dj` DECIMAL(19,4) DEFAULT 0,
    `zk` DECIMAL(19,4) DEFAULT 1,
    `zhdj` DECIMAL(19,4) DEFAULT 0,
    `zje` DECIMAL(19,4) DEFAULT 0,
    `czy` VARCHAR(50) DEFAULT NULL,
    PRIMARY KEY (`id`),
    KEY `ix_spzhd_djh` (`djh`),
    KEY `ix_spzhd_spid` (`spid`),
    KEY `ix_spzhd_kdrq` (`kdrq`),
    KEY `ix_spzhd_ghs` (`ghs`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Stock per goods item and supplier. The quantity sold starts at 0: the
-- sales add to it.
CREATE TABLE `sprkinfo` (
    `id` INT NOT NULL AUTO_INCREMENT,
    `spid` VARCHAR(50) NOT NULL,
    `spmc` VARCHAR(100) DEFAULT NULL,
    `sptm` VARCHAR(50) DEFAULT NULL,
    `spgg` VARCHAR(50) DEFAULT NULL,
    `dw` VARCHAR(20) DEFAULT NULL,
    `ghs` VARCHAR(100) NOT NULL,
    `rksl` INT DEFAULT 0,
    `xfsl` DECIMAL(19,4) DEFAULT 0,
    PRIMARY KEY (`spid`, `ghs`),
    -- Stock-in order: a sale takes its quantity from the oldest rows first.
    UNIQUE KEY `uk_sprkinfo_id` (`id`),
    KEY `ix_sprkinfo_sptm` (`sptm`),
    KEY `ix_sprkinfo_ghs` (`ghs`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE `ghsyfkinfo` (
    `id` INT NOT NULL AUTO_INCREMENT,
    `fkid` VARCHAR(30) NOT NULL,
    `rkid` VARCHAR(30) DEFAULT NULL,
    `ghs` VARCHAR(100) DEFAULT NULL,
    `fkrq` DATETIME DEFAULT NULL,
    `fkje` DECIMAL(19,4) DEFAULT 0,
    `czy` VARCHAR(50) DEFAULT NULL,
    `bz` VARCHAR(255) DEFAULT NULL,
    PRIMARY KEY (`id`),
    UNIQUE KEY `uk_ghsyfkinfo_fkid` (`fkid`),
    KEY `ix_ghsyfkinfo_rkid` (`rkid`),
    KEY `ix_ghsyfkinfo_fkrq` (`fkrq`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE `ghsytkinfo` (
    `id` INT NOT NULL AUTO_INCREMENT,
    `tkid` VARCHAR(30) NOT NULL,
    `djid` VARCHAR(30) DEFAULT NULL,
    `ghs` VARCHAR(100) DEFAULT NULL,
    `tkrq` DATETIME DEFAULT NULL,
    `tkje` DECIMAL(19,4) DEFAULT 0,
    `czy` VARCHAR(50) DEFAULT NULL,
    `bz` VARCHAR(255) DEFAULT NULL,
    PRIMARY KEY (`id`),
    UNIQUE KEY `uk_ghsytkinfo_tkid` (`tkid`),
    KEY `ix_ghsytkinfo_djid` (`djid`),
    KEY `ix_ghsytkinfo_tkrq` (`tkrq`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Running account per supplier. Every amount starts at 0: postings,
-- payments and refunds add to them.
CREATE TABLE `ghsyfyt` (
    `ghs` VARCHAR(100) NOT NULL,
    `yfje` DECIMAL(19,4) DEFAULT 0,
    `yf` DECIMAL(19,4) DEFAULT 0,
    `wfje` DECIMAL(19,4) DEFAULT 0,
    `ytje` DECIMAL(19,4) DEFAULT 0,
    `yt` DECIMAL(19,4) DEFAULT 0,
    `wtje` DECIMAL(19,4) DEFAULT 0,
    PRIMARY KEY (`ghs`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- ---------------------------------------------------------------------------
-- Sales, top-up, returns and points
-- ---------------------------------------------------------------------------

-- Consumption bills. The cash and card parts are 0 when a bill leaves them
-- out. The sums of a period (statistics, footers) read `ix_xfxx_xfrq_sums`
-- alone, those of one operator's period `ix_xfxx_czy_xfrq_sums`, which also
-- lists the operator's bills in time order (the id tells bills of the same
-- second apart).
CREATE TABLE `xfxx` (
    `id` INT NOT NULL AUTO_INCREMENT,
    `xfid` VARCHAR(30) NOT NULL,
    `hykh` VARCHAR(50) DEFAULT NULL,
    `xfrq` VARCHAR(20) DEFAULT NULL,
    `ysje` DECIMAL(19,4) DEFAULT NULL,
    `xfje` DECIMAL(19,4) DEFAULT NULL,
    `xj` DECIMAL(19,4) DEFAULT 0,
    `czk` DECIMAL(19,4) DEFAULT 0,
    `sdjf` DECIMAL(19,4) DEFAULT NULL,
    `jf_bl` VARCHAR(20) DEFAULT NULL,
    `czy` VARCHAR(50) DEFAULT NULL,
    `bz` VARCHAR(255) DEFAULT NULL,
    PRIMARY KEY (`id`),
    UNIQUE KEY `uk_xfxx_xfid` (`xfid`),
    KEY `ix_xfxx_hykh` (`hykh`),
    KEY `ix_xfxx_hykh_sums` (`hykh`, `xfje`, `xj`, `czk`),
    KEY `ix_xfxx_xfrq_sums` (`xfrq`, `czy`, `xj`, `czk`, `xfje`, `sdjf`),
    KEY `ix_xfxx_czy_xfrq_sums` (`czy`, `xfrq`, `id`, `xj`, `czk`, `xfje`, `sdjf`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- The lines of bills. The sums of the lines of a period, with the bill each
-- belongs to, read `ix_xfsp_xfrq_sums` alone.
CREATE TABLE `xfsp` (
    `id` INT NOT NULL AUTO_INCREMENT,
    `xfid` VARCHAR(30) DEFAULT NULL,
    `xfid_bak` VARCHAR(80) DEFAULT NULL,
    `hykh` VARCHAR(50) DEFAULT NULL,
    `xfrq` VARCHAR(20) DEFAULT NULL,
    `spid` VARCHAR(50) DEFAULT NULL,
    `spmc` VARCHAR(100) DEFAULT NULL,
    `lbid` INT DEFAULT NULL,
    `dj` DECIMAL(19,4) DEFAULT 0,
    `zk` DECIMAL(19,4) DEFAULT 1,
    `zhdj` DECIMAL(19,4) DEFAULT 0,
    `sl` INT DEFAULT 0,
    `hjje` DECIMAL(19,4) DEFAULT 0,
    `sdjf` DECIMAL(19,4) DEFAULT 0,
    `mxbz` VARCHAR(255) DEFAULT NULL,
    PRIMARY KEY (`id`),
    KEY `ix_xfsp_xfid` (`xfid`),
    KEY `ix_xfsp_hykh` (`hykh`),
    KEY `ix_xfsp_spid` (`spid`),
    KEY `ix_xfsp_spid_sums` (`spid`, `lbid`, `sl`, `hjje`, `sdjf`),
    KEY `ix_xfsp_lbid_sums` (`lbid`, `sl`, `hjje`, `sdjf`),
    KEY `ix_xfsp_xfrq` (`xfrq`),
    KEY `ix_xfsp_xfrq_sums` (`xfrq`, `xfid`, `sl`, `hjje`, `sdjf`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Gift exchanges, one row per gift line; `jfid` is a time, not unique; the
-- lines of an exchange being entered share `jfid_bak` and have no operator.
CREATE TABLE `jifen` (
    `id` INT NOT NULL AUTO_INCREMENT,
    `jfid` VARCHAR(20) DEFAULT NULL,
    `jfid_bak` VARCHAR(80) DEFAULT NULL,
    `hykh` VARCHAR(50) DEFAULT NULL,
    `spid` VARCHAR(50) DEFAULT NULL,
    `spmc` VARCHAR(100) DEFAULT NULL,
    `sptm` VARCHAR(50) DEFAULT NULL,
    `sl` INT DEFAULT 0,
    `jf` DECIMAL(19,4) DEFAULT 0,
    `zjf` DECIMAL(19,4) DEFAULT 0,
    `czy` VARCHAR(50) DEFAULT NULL,
    PRIMARY KEY (`id`),
    KEY `ix_jifen_jfid_bak` (`jfid_bak`),
    KEY `ix_jifen_hykh` (`hykh`),
    KEY `ix_jifen_jfid` (`jfid`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Gift catalogue. `spid` is not a unique key: the rows of one import are
-- not checked against each other.
CREATE TABLE `dhsp` (
    `id` INT NOT NULL AUTO_INCREMENT,
    `spid` VARCHAR(50) DEFAULT NULL,
    `spmc` VARCHAR(100) DEFAULT NULL,
    `sptm` VARCHAR(50) DEFAULT NULL,
    `pyjm` VARCHAR(100) DEFAULT NULL,
    `dhjf` DECIMAL(19,4) DEFAULT 0,
    `kcsl` INT DEFAULT 0,
    `bz` VARCHAR(255) DEFAULT NULL,
    PRIMARY KEY (`id`),
    KEY `ix_dhsp_spid` (`spid`),
    KEY `ix_dhsp_pyjm` (`pyjm`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE `jfmoney` (
    `id` INT NOT NULL AUTO_INCREMENT,
    `jfmoney` DECIMAL(19,4) DEFAULT NULL,
    `isselect` INT DEFAULT 0,
    PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE `jfcs` (
    `id` INT NOT NULL AUTO_INCREMENT,
    `jfcs` INT DEFAULT NULL,
    `isselect` INT DEFAULT 0,
    PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- ---------------------------------------------------------------------------
-- Income and expense
-- ---------------------------------------------------------------------------

-- Other income and expense, card fees included; `szid` is a time, not
-- unique. A row fills either the income or the expense amount.
CREATE TABLE `szjl` (
    `id` INT NOT NULL AUTO_INCREMENT,
    `szid` VARCHAR(20) DEFAULT NULL,
    `szxm` VARCHAR(50) DEFAULT NULL,
    `szlx` VARCHAR(10) DEFAULT NULL,
    `srje` DECIMAL(19,4) DEFAULT NULL,
    `zcje` DECIMAL(19,4) DEFAULT NULL,
    `czy` VARCHAR(50) DEFAULT NULL,
    `bz` VARCHAR(255) DEFAULT NULL,
    PRIMARY KEY (`id`),
    KEY `ix_szjl_szid` (`szid`),
    KEY `ix_szjl_szxm` (`szxm`),
    KEY `ix_szjl_czy_szid` (`czy`, `szid`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE `szlx` (
    `id` INT NOT NULL AUTO_INCREMENT,
    `szxm` VARCHAR(50) DEFAULT NULL,
    `lx` VARCHAR(10) DEFAULT NULL,
    PRIMARY KEY (`id`),
    UNIQUE KEY `uk_szlx_szxm` (`szxm`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- ---------------------------------------------------------------------------
-- Seed rows
-- ---------------------------------------------------------------------------

INSERT INTO `baseset` (`gs_name`, `gs_fr`, `gs_dh`, `gs_dz`, `print_name`, `isprintxiaopiao`,
    `printtitle`, `printtitle2`, `printend1`, `printend2`,
    `is_auto_hykh`, `hyid_length`, `is_auto_spid`, `spid_length`,
    `hyxf_money_select`, `DownZdsj`, `Is_IC_Read`, `IC_Ckh`, `IC_Btl`,
    `mrsjtx_alert`, `mrtx_show_index`, `mrtx_knye`, `mrtx_sycs`, `mrtx_srtx`,
    `softname`, `backpath`, `auto_backup`, `auto_backup_time`, `exit_back_hint`,
    `LastBackDate`, `time_backup`, `time_restore`)
VALUES ('', '', '', '', '', 0,
    '', '', '', '',
    0, 6, 0, 6,
    0, 0, 0, 0, 115200,
    0, 0, 10, 3, 7,
    '', '', 0, '', 0,
    '', 6, 30);

-- The super user: every right. The password is filled in by the loader.
INSERT INTO `operator` SET
    `czy` = '系统管理员',
    `pass` = '@ADMIN_PASS@',
    `xtgl_modi_pass` = 1,
    `xtgl_add_edit_user` = 1,
    `xtgl_setquanxian` = 1,
    `xtgl_xtcs` = 1,
    `xtgl_jbtj` = 1,
    `xtgl_ksjb` = 1,
    `xtgl_sjtx` = 1,
    `xtgl_mrtx` = 1,
    `base_addhy` = 1,
    `base_edithy` = 1,
    `base_deletehy` = 1,
    `base_addxf` = 1,
    `base_editxf` = 1,
    `base_deletexf` = 1,
    `base_hyth` = 1,
    `base_hyxfjf_edit` = 1,
    `base_spzlgl` = 1,
    `base_spzlgl_add` = 1,
    `base_spzlgl_edit` = 1,
    `base_spzlgl_delete` = 1,
    `base_spzlgl_In_excel` = 1,
    `base_dhzlgl` = 1,
    `base_hykset` = 1,
    `base_hyzyset` = 1,
    `base_hyzjlxset` = 1,
    `base_hyxqahset` = 1,
    `base_xfjejfset` = 1,
    `base_xfcsjfset` = 1,
    `base_splbset` = 1,
    `base_spggset` = 1,
    `base_jldwset` = 1,
    `base_ghsset` = 1,
    `base_gsxxedit` = 1,
    `spgl_spcgrk` = 1,
    `spgl_spcgrk_addnew` = 1,
    `spgl_spcgrkmanage` = 1,
    `spgl_spcgrkmanage_fk` = 1,
    `spgl_spcgrkmanage_delete` = 1,
    `spgl_spcgrkmanage_designer` = 1,
    `spgl_spcgth` = 1,
    `spgl_spcgthmanage` = 1,
    `spgl_spcgthmanage_tk` = 1,
    `spgl_spcgthmanage_delete` = 1,
    `spgl_spcgthmanage_designer` = 1,
    `spgl_kctj` = 1,
    `spgl_kctj_cbj` = 1,
    `spgl_kcalert` = 1,
    `spgl_kcalert_edit` = 1,
    `hyyw_hyxx` = 1,
    `hyyw_hyxxl_in_excel` = 1,
    `hyyw_hychongzhi` = 1,
    `hyyw_hychongzhi_jfedit` = 1,
    `hyyw_hyztset` = 1,
    `hyyw_hyhk_bk` = 1,
    `hyyw_hyjfdh` = 1,
    `hyyw_hyzz` = 1,
    `hyyw_exportmobile` = 1,
    `hyyw_hyjfinfo` = 1,
    `hyyw_hygs` = 1,
    `hyyw_unhygs` = 1,
    `hyyw_hyxx_hyjf_zero` = 1,
    `hyyw_hyxx_knye_zero` = 1,
    `hyyw_hyxx_sycs_zero` = 1,
    `hyyw_hyxx_ljxfje_zero` = 1,
    `hyyw_hyxx_ljxfcs_zero` = 1,
    `hyyw_hyxx_ljczje_zero` = 1,
    `hyyw_hyxx_ljczcs_zero` = 1,
    `hyyw_hyxx_setgrid` = 1,
    `hyyw_hyxx_savegrid` = 1,
    `cwgl_ghsyfk` = 1,
    `cwgl_ghsyfk_fk` = 1,
    `cwgl_ghsyfk_designer` = 1,
    `cwgl_ghsytk` = 1,
    `cwgl_ghsytk_tk` = 1,
    `cwgl_ghsytk_designer` = 1,
    `cwgl_szlx` = 1,
    `cwgl_qtsr_zc` = 1,
    `cwgl_qtsr_zc_search` = 1,
    `cwgl_qtsr_zc_search_delete` = 1,
    `tjcx_ghsbill` = 1,
    `tjcx_ghsbill_designer_gh_ls` = 1,
    `tjcx_ghsbill_designer_gh_hz` = 1,
    `tjcx_ghsbill_designer_billinfo` = 1,
    `tjcx_spcginfo` = 1,
    `tjcx_spcginfo_designer_ls` = 1,
    `tjcx_spcginfo_designer_hz` = 1,
    `tjcx_hyinfo` = 1,
    `tjcx_hyxfhz` = 1,
    `tjcx_hyxfmx` = 1,
    `tjcx_hyjckxfmx` = 1,
    `tjcx_hyczinfo` = 1,
    `tjcx_hygbfinfo` = 1,
    `tjcx_spxfhz` = 1,
    `tjcx_spxfmx` = 1,
    `tjcx_splbxfhz` = 1,
    `tjcx_spdhmx` = 1,
    `tjcx_spxfsl_index` = 1,
    `tjcx_hyxfje_index` = 1,
    `tjcx_spdhsl_index` = 1,
    `tjcx_hyjfdh_index` = 1,
    `tjcx_hyljcz_index` = 1,
    `tjcx_zhtj` = 1;

-- The walk-in customer and its discount level.
INSERT INTO `hyxx` (`hykh`, `hyxm`, `pyjm`, `hyzt`, `bkrq`, `dqrq`, `birth_type`, `zkk`, `czk`, `jck`,
    `hyjf`, `knye`, `sycs`, `ljxfje`, `ljxfcs`, `ljczje`, `ljczcs`, `ljxfdhxj`, `hypass`, `zdsj`)
VALUES ('0000', '无卡客户', 'WKKH', '可用', NULL, NULL, '不管理', '无卡客户', '不使用', '不使用',
    0, 0, 0, 0, 0, 0, 0, 0, '', 0);

INSERT INTO `hyzkk` (`zkkjb`, `zk`, `sjjf1`, `sjjf2`) VALUES ('无卡客户', 1, 0, 0);

-- The member grid's designed layout, every column shown.
INSERT INTO `fieldshow` (`table_name`, `field_name`, `f_name`, `f_width`, `index_id`, `is_show`) VALUES
    ('hyzl', 'hykh', '会员卡号', 80, 0, 1),
    ('hyzl', 'hyxm', '姓名', 90, 1, 1),
    ('hyzl', 'pyjm', '拼音简码', 60, 2, 1),
    ('hyzl', 'hyxb', '性别', 40, 3, 1),
    ('hyzl', 'hyzt', '会员状态', 60, 4, 1),
    ('hyzl', 'bkrq', '办卡日期', 70, 5, 1),
    ('hyzl', 'birth_type', '生日类型', 68, 6, 1),
    ('hyzl', 'birthday', '会员生日', 70, 7, 1),
    ('hyzl', 'zkk', '折扣卡类型', 90, 8, 1),
    ('hyzl', 'czk', '储值卡类型', 90, 9, 1),
    ('hyzl', 'jck', '计次卡类型', 90, 10, 1),
    ('hyzl', 'hyjf', '会员积分', 62, 11, 1),
    ('hyzl', 'ljxfje', '累计消费金额', 78, 12, 1),
    ('hyzl', 'knye', '卡内余额', 70, 13, 1),
    ('hyzl', 'sycs', '剩余次数', 60, 14, 1),
    ('hyzl', 'ljxfcs', '累计消费次数', 78, 15, 1),
    ('hyzl', 'ljczje', '累计充值金额', 78, 16, 1),
    ('hyzl', 'ljczcs', '累计充值次数', 78, 17, 1),
    ('hyzl', 'dqrq', '到期日期', 70, 18, 1),
    ('hyzl', 'hyzy', '会员职业', 80, 19, 1),
    ('hyzl', 'mobile', '联系电话', 90, 20, 1),
    ('hyzl', 'zjlx', '证件类型', 72, 21, 1),
    ('hyzl', 'zjhm', '证件号码', 120, 22, 1),
    ('hyzl', 'xqah', '兴趣爱好', 90, 23, 1),
    ('hyzl', 'email', '电子邮件', 100, 24, 1),
    ('hyzl', 'lxdz', '联系地址', 150, 25, 1),
    ('hyzl', 'zhxfsj', '最后消费时间', 110, 26, 1),
    ('hyzl', 'bz', '备注', 150, 27, 1);

-- The income item of card fees.
INSERT INTO `szlx` (`szxm`, `lx`) VALUES ('会员卡工本费', '收入');

-- The root of the goods categories: id 0, so that first-level categories
-- have pid 0; its own pid is -1 so it is never a child of itself. Id 0 is
-- kept only while NO_AUTO_VALUE_ON_ZERO is on.
SET @kv_saved_sql_mode = @@SESSION.sql_mode;
SET SESSION sql_mode = CONCAT_WS(',', NULLIF(@@SESSION.sql_mode, ''), 'NO_AUTO_VALUE_ON_ZERO');
INSERT INTO `splb` (`id`, `lb_name`, `pid`, `haschild`, `pyjm`) VALUES (0, '所有类别', -1, 0, 'SYLB');
SET SESSION sql_mode = @kv_saved_sql_mode;
