// The tables the agency's settlement-line views read, with the columns they name (an older
// database holds more), for tests that build those views on a hand-made schema.
#pragma once

namespace updater::testing {

// Each element is one complete create table statement, built from adjacent string literals that
// the compiler joins, so a comma missing between two elements would fuse two tables into one text.
// AgencyViewsTest::SetUp sends them one at a time before its own kSchema, so a table named in both
// arrays would fail on the second create. No foreign keys link the tables, so their order here is
// free. Only sudur has a key, which lets the tests give plan 1 several instalment rows. Keep the
// column order of A_EHBTH: kSettlementData fills it by position, as in (7, '1400/01/10', 80, ...)
// for ID, TA, MAB and NTH_BED.
inline constexpr const char* kAgencySettlementTables[] = {
    "create table sudur (SH_B nvarchar(50) not null primary key, TA_SUDUR nvarchar(10), CB int,"
    " NB nvarchar(50), CTH int, NTH nvarchar(100), Pursant_Codu int, PURSANT_AD nvarchar(50),"
    " PURSANT_PERCENT float, BASHLANISH nvarchar(10), QURTULUSH nvarchar(10), per_karmozd float,"
    " SH_R int, PER_MALIYAT float, PER_AVAREZ float, per_kasr_karmozd float, SH_RP int,"
    " JMMaliyat money, SH_A int, SH_AP int, is_Life bit, is_Sales bit, Sales money, IS_SUDUR bit,"
    " INS_COM_CD int, INS_COM_DSC nvarchar(100), JMBIMEH money, MAB_KARMOZD money,"
    " ID_EHBTH_NORMAL int, ID_EHBTH_ONLINE int, LEN_OMR int, IS_Credit_Pay bit,"
    " toz nvarchar(100))",
    "create table A_DARYAFT (SH_R int, TA nvarchar(10), CTH int, NTH nvarchar(50), JNAQD money,"
    " JCHEK money, JHAVALEH money, INDIRIM money, Babat_SH_B nvarchar(100))",
    "create table A_PARDAKHT (SH_R int, TA nvarchar(10), CTH int, NTH nvarchar(50), JNAQD money,"
    " JCHEK money, JHAVALEH money, Babat_SH_B nvarchar(100))",
    "create table A_CDARYAFTI (SHSERIAL nvarchar(50), SH_R int, SH_RB int, SH_RMB int,"
    " NBANK nvarchar(50), MABLAGH money, TASARRESID nvarchar(10), CA int, VAZ nvarchar(50),"
    " CTH int, NTH nvarchar(50), ADOREH bit)",
    "create table A_CPARDAKHTI (SHSERIAL nvarchar(50), SH_R int, SH_RM int, NBANK nvarchar(50),"
    " MABLAGH money, TASARRESID nvarchar(10), CA int, VAZ nvarchar(50), IS_ASH bit, CTH int,"
    " NTH nvarchar(50), ADOREH bit)",
    "create table A_EHBTH (ID int, TA nvarchar(50), MAB money, NTH_BED nvarchar(50))",
    "create table A_AQSAT (SH_A int, SH_B nvarchar(50), CTH int, NTH nvarchar(100), CG int,"
    " JMAB_AQSAT money, JMAN_AQSAT money, IS_ADOREH bit, NOE_AQSAT nvarchar(50), QEST_NUM int,"
    " DISTANCE nvarchar(50))",
    "create table A_Sharh_Aqsat (SH_A int, SH_R int, TA_QEST nvarchar(10), MAB_QEST money,"
    " MAN_QEST money, VAZ nvarchar(100), IS_Canceled bit)",
    "create table A_GMTHESAB (ID int, CA int, CTH int, BED money, BES money)",
    "create table P_TTHESAB (CTH int, CG int, NTH nvarchar(150), MOB nvarchar(50),"
    " jensiat nvarchar(15), Secondry_grp nvarchar(50), Location nvarchar(50), MA money,"
    " MN money)",
};

}  // namespace updater::testing
