// Policy-agency product: its table steps. The functions and triggers are in agency_routines.cpp,
// the views and stored procedures in agency_views.cpp; the three texts make one list, joined by
// step number. The notation is described in updater/catalogue/README.md.
//
// Statements written here are sent on every run unless their clause names a guard; those of
// steps 8, 12, 16 and 17 go through the query component, each as its only line.
#include "updater/catalogue/lists/lists.h"

namespace updater::catalogue::lists {

// Gives the upgrade run its table work for this product as one constant text, which the catalogue
// parses into steps on first use. A typical step ensures a table through its key column, adds its
// columns, then sends statements that widen types, rebuild keys and indexes or fill in rows.
// Clauses run in written order, and later ones rely on earlier ones. Steps also build on one
// another, since foreign keys point to tables of earlier steps. The database keeps its state
// between runs, so statements that create a named object test for it or drop it first.
const std::string_view kAgency = R"cat(
product Agency · steps 69 · reconnect after 10, 18, 31, 38, 49, 65 · gauge2 +1 after each step

# Instalment plans; both indexes are rebuilt after the adds.
1. A_AQSAT — key SH_A integer
    · add SH_B nvarchar(50); CTH integer; NTH nvarchar(100); CG integer; NG nvarchar(100);
        TA, TA_FIRST, TA_LAST nvarchar(10); QEST_NUM, QEST_COUNTER integer;
        JMAB_AQSAT, JMAN_AQSAT, AVE_MQEST money; CK integer; NK nvarchar(50);
        JMBIMEH, JKDARYAFTI, JKPARDAKHTI money; IS_ADOREH bit; TOZIH nvarchar(100);
        NOE_AQSAT nvarchar(50); PER_YEAR, PER_karmozd float; DISTANCE nvarchar(50); COM_CD integer;
        COM_DSC nvarchar(70); IS_DOUBLE integer
    · run "if exists (select 1 from sys.indexes where name='Idx_A_AQSAT' and object_id=object_id('A_AQSAT')) DROP INDEX  Idx_A_AQSAT ON A_AQSAT"
    · run "CREATE NONCLUSTERED INDEX Idx_A_AQSAT ON A_AQSAT (NOE_AQSAT) INCLUDE ([SH_A],[SH_B],[CTH],[CG],[TA],[QEST_NUM],[QEST_COUNTER],[IS_ADOREH],[TOZIH],[IS_DOUBLE])"
    · run "if exists (select 1 from sys.indexes where name='Idx_UK_A_AQSAT' and object_id=object_id('A_AQSAT')) DROP INDEX  Idx_UK_A_AQSAT ON A_AQSAT"
    · run "CREATE UNIQUE NONCLUSTERED INDEX Idx_UK_A_AQSAT ON A_AQSAT ([SH_A] ASC,[SH_B] ASC,[NOE_AQSAT] ASC)"

2. A_ASNAD — key ID integer
    · add TARTIB integer; TA nvarchar(10); SHO_SANAD integer; KOL, CODE_HESABDARI, SHARH nvarchar(50);
        BED, BES money; MOIN nvarchar(100); TAF nvarchar(50)

3. A_BHAZINEH — key SHB integer
    · add TA, SA nvarchar(10); CH integer; NH nvarchar(50); CGH integer; NG nvarchar(50);
        [TO] nvarchar(100); MAB money; SHRP integer; JNAQD, JCHS, JCHASH, JHAV, JMABP money;
        CK integer; NK nvarchar(100); SHO_SANAD, CTH, CGTH integer; NTH nvarchar(50); IS_BEDEHI bit

4. A_CDARYAFTI — key SHSERIAL nvarchar(50)
    · add SH_R, SH_RM, SH_RB, SH_RMB integer; SHHESAB, NSHESAB, NBANK, NSHOBEH nvarchar(50);
        MABLAGH money; TASARRESID nvarchar(10); CA integer; NA, VAZ nvarchar(50); IS_SANDUQ bit;
        CTH integer; NTH nvarchar(50); CTH_M integer; NTH_M nvarchar(50); ADOREH bit;
        TA_ADOREH nvarchar(10); BABAT_ADOREH nvarchar(100); SHO_SANAD, CG integer;
        SHH_VAGOZARI, NBank_VAGOZARI nvarchar(100)

5. A_CPARDAKHTI — key SHSERIAL nvarchar(50)
    · add SH_R integer; SHHESAB, NSHESAB, NBANK, NSHOBEH nvarchar(50); MABLAGH money;
        TASARRESID nvarchar(10); CA integer; NA, VAZ nvarchar(50); IS_ASH bit;
        SH_RM, SH_RM2, CG, CTH integer; NTH nvarchar(50); ADOREH bit; TA_ADOREH nvarchar(10);
        BABAT_ADOREH nvarchar(100); SHO_SANAD integer

6. A_DARYAFT — key SH_R integer
    · add TA, SA nvarchar(10); BABAT nvarchar(100); CG, CTH integer; NTH nvarchar(50);
        JNAQD, JCHEK, JHAVALEH, INDIRIM, ARTIRIM, JKOL money; [TO], [ADD] nvarchar(50); CK integer;
        NK nvarchar(100); AKH_TA nvarchar(10); SHO_SANAD integer; Babat_SH_B nvarchar(100);
        Babat_SH_ID_Elhaq integer

# Transfers between accounts; BABAT of an older database is widened.
7. A_ENTEQAL — key ID integer
    · add HP, HD nvarchar(10); NHP, NHD nvarchar(50); SH_RP, SH_RD integer; TA, SA nvarchar(50);
        MABLAGH money; BABAT nvarchar(250); kind nvarchar(5); CK integer; NK nvarchar(100);
        SHO_SANAD, ID integer
    · run "alter table A_ENTEQAL alter column babat nvarchar (250)"

# Cancellations and endorsements, keyed by policy and line number. Rows without a line number are
# numbered after the largest number the table already holds, so the key that follows never meets
# a number twice and a later run numbers its new rows the same way.
8. A_FASQ — key SH_B nvarchar(50)
    · add SH_SANAD, CTH integer; NTH nvarchar(50); CB integer; NB nvarchar(50); CGB, CA integer;
        NA, TA, SA nvarchar(50); MAB_PAYE money; PER_MALIYAT, PER_AVAREZ float; MALIYAT, JMAB money;
        C_BAZARYAB integer; N_BAZARYAB nvarchar(50); EMAL_BAZARYAB bit; SHARH nvarchar(50);
        CK integer; NK nvarchar(50); PER_BAZARYAB float; MAB_BAZARYAB money; PER_KARMOZD float;
        MAB_KARMOZD money; PER_KASR float; SHO_SANAD, ins_com_cd integer; ins_com_dsc nvarchar(50);
        SH_ID integer
    · query "if object_id ('PK_A_FASQ') is not null alter table A_FASQ DROP CONSTRAINT PK_A_FASQ \r\n"
    · query "alter table A_FASQ ALTER COLUMN SH_B NVARCHAR(50) NOT NULL \r\n"
    · query "DECLARE @ID INT;SELECT @ID=ISNULL(MAX(SH_ID),0) FROM A_FASQ;UPDATE A_FASQ SET @ID=SH_ID=@ID+1 WHERE SH_ID IS NULL;\r\n"
    · query "alter table A_FASQ ALTER COLUMN SH_ID integer NOT NULL \r\n"
    · query "alter table A_FASQ ADD CONSTRAINT PK_A_FASQ PRIMARY KEY (SH_B,SH_ID)\r\n"

# Bank account ledger: primary key on ID, one document number per operation code.
9. A_GHAVALEH — key SH_R integer
    · add CA integer; NA, TA, SH_HESAB, NBANK, SH_Fish nvarchar(50); MAB_SANAD money;
        ID integer not null; SA nvarchar(10); Sort_ID integer
    · run "alter table A_GHAVALEH alter column NA nvarchar(150)"
    · run "alter table A_GHAVALEH ALTER COLUMN SH_R INT NOT NULL"
    · run "alter table A_GHAVALEH ALTER COLUMN CA INT NOT NULL"
    · run "alter table A_GHAVALEH ALTER COLUMN ID INT NOT NULL"
    · run "IF OBJECT_ID('PK_A_GHAVALEH') IS NOT NULL ALTER TABLE A_GHAVALEH DROP constraint PK_A_GHAVALEH; alter table A_GHAVALEH add constraint PK_A_GHAVALEH  primary key  (ID)"
    · run "if exists (select 1 from sys.indexes where name='UK_A_GHAVALEH' and object_id=object_id('A_GHAVALEH')) DROP INDEX  UK_A_GHAVALEH ON A_GHAVALEH"
    · run "if exists (select 1 from sys.indexes where name='Idx_Uniq_A_GHAVALEH' and object_id=object_id('A_GHAVALEH')) DROP INDEX  Idx_Uniq_A_GHAVALEH ON A_GHAVALEH"
    · run "CREATE UNIQUE NONCLUSTERED INDEX Idx_Uniq_A_GHAVALEH ON A_GHAVALEH (SH_R ASC,CA ASC)"

10. P_Log — key ID integer
    · add CK integer; NK nvarchar(50); SHARH nvarchar(100); TA, SA nvarchar(20); CG, CA integer

# Cash-box ledger: the key is added only when missing.
11. A_GMSANDUQ — key SH_R integer
    · add CA integer not null; NA nvarchar(150); CTH integer; NTH nvarchar(50); CG integer;
        TA nvarchar(50); CS integer; NS nvarchar(50); BED, BES money; SH_Fish nvarchar(50);
        SA nvarchar(10); Sort_ID integer
    · run "alter table A_GMSANDUQ alter column NA nvarchar(150)"
    · run "alter table A_GMSANDUQ ALTER COLUMN SH_R INT NOT NULL"
    · run "alter table A_GMSANDUQ ALTER COLUMN CA INT NOT NULL"
    · run "IF OBJECT_ID('PK_A_GMSANDUQ') IS NULL alter table A_GMSANDUQ add constraint PK_A_GMSANDUQ  primary key  (sh_r,ca)"

12. A_GMTHESAB — key ID integer
    · add CG, CA integer; NA nvarchar(255); SH_B nvarchar(50); CTH integer; NTH, TA nvarchar(50);
        SA nvarchar(20); CB integer; NB nvarchar(50); MAB_B money; PER_BAZARYAB, per_daftar float;
        BED, BES money; RECOG nvarchar(50); SH_R, CK integer; NK, AKH_TA_P nvarchar(50);
        KARMOZ_DAY, SH_SANAD integer; SHARH nvarchar(50); BED2, BES2 money;
        TRANSACTION_SORT integer
    · query "alter table A_GMTHESAB alter column SA  nvarchar(20)\r\n"

13. A_Sharh_Aqsat — key SH_A integer
    · add SH_R, SH_RP, SH_T, SH_RPursant integer; TA_QEST nvarchar(10); MAB_QEST money;
        Year integer; VAZ nvarchar(100); SELECTED bit; SH_R2 integer; MAN_QEST money;
        ID_BH_DOUBLE, ID_BD_DOUBLE integer; PAYMENT_ID nvarchar(50); IS_Canceled bit
    · run "if exists (select 1 from sys.indexes where name='Idx_A_SHARH_AQSAT' and object_id=object_id('A_Sharh_Aqsat')) DROP INDEX  Idx_A_SHARH_AQSAT ON A_Sharh_Aqsat"
    · run "CREATE NONCLUSTERED INDEX Idx_A_SHARH_AQSAT ON A_Sharh_Aqsat (SH_A,VAZ) INCLUDE ([SH_R],[SH_RP],[TA_QEST],[MAB_QEST],[SELECTED],[SH_R2],[MAN_QEST],[PAYMENT_ID],[IS_Canceled])"

14. company — key on1 nvarchar(50)
    · add on2, nmodir, tel1, tel2, mob, email, web nvarchar(50); [add] nvarchar(100); auto_bak bit;
        back_path nvarchar(50); per_maliyat, per_avarez, per_kasr_karmozd float;
        karmozd_day integer; tiny_register bit; mojudi_sanduq money; TA_Sanad_Eftetah nvarchar(10);
        per_sales, per_mazad, per_sarneshin, per_sales_haz, per_mazad_haz, per_sarneshin_haz float;
        ins_com_cd integer; ins_com_dsc, sms_user, sms_pass, sms_company nvarchar(50);
        Title_Addto_NTH bit; DOC_PATH nvarchar(100);
        SHOW_LAST_DOC_ONSHOW, Prevent_Dup_National_CD, Prevent_Dup_Name bit;
        RND_Maliyat, RND_Aqsat int; SHOW_MN_AQSAT, Dec_Ins_End_Dt bit;
        CHEQUE_AlertDay, Payment_AlertDay, Agency_AlertDay integer; Arm_Path nvarchar(250);
        CGB_OMR integer; NGB_OMR nvarchar(100);
        Assign_Bashlanish_to_Document, Auto_Update_Alert_Panel, National_CD_Addto_NTH,
        CheckUpdate bit

# Issued policies.
15. sudur — key SH_B nvarchar(50) PRIMARY KEY
    · add IS_SALES, IS_LIFE, IS_SUDUR bit; MAZAD, SALES, SARNESHIN money;
        per_sales, per_mazad, per_sarneshin, per_sales_haz, per_mazad_haz, per_sarneshin_haz,
        per_haz_sudur float; INS_COM_CD integer; INS_COM_DSC nvarchar(100);
        ID_EHBTH_NORMAL, ID_EHBTH_ONLINE integer; TOZ1 nvarchar(100); LEN_OMR, Revival_STS integer;
        Revival_Agency_ID nvarchar(100); CGM, CM integer; NM nvarchar(100); IS_Credit_Pay bit
    · run "alter table sudur ALTER COLUMN SH_B  nvarchar(50) NOT NULL "

16. P_TBIMEH — key CB nvarchar(50)
    · add per_karmozd, per_haz_sudur float
    · query "alter table P_TBIMEH alter column per_karmozd  float\r\n"

# Account holders; group 2 gets its fixed group name.
17. P_TTHESAB — key CTH integer
    · add CG integer; ADR nvarchar(150); TT, jensiat nvarchar(15);
        Secondry_grp, Location, TH_Type, Email nvarchar(50); National_CD, SH_SH, POST_CD nvarchar(20);
        Title, WEB nvarchar(50); CTH_COM integer; NTH2 nvarchar(250)
    · query "alter table p_tthesab alter column Adr nvarchar(150)\r\n"
    · query "alter table p_tthesab alter column pursant_yuzda float\r\n"
    · query bind :p1 text "بيمه گذار" "update p_tthesab set ng=:p1 where cg=2\r\n"
    · query "alter table p_tthesab alter column [TO] nvarchar(150)\r\n"

18. P_INFO — key CK integer
    · add EN_TINS_COM, EN_TSANDUQ, EN_EDIT_AM, EN_ADar, EN_TDar, EN_TKarmozd, EN_TASK,
        EN_AENTEQAL_ASH bit

19. P_KAR_OMR — key ID integer
    · add sh_b nvarchar(50); cth, cg integer; nth nvarchar(50);
        year1, year2, year3, year4, year5, year6, year7, year8, year9, year10,
        year11, year12, year13, year14, year15, year16, year17, year18, year19, year20,
        year21, year22, year23, year24, year25, year26, year27, year28, year29, year30 money

20. P_TSanduq — key CASH_CD integer
    · add MOJUDI MONEY; CASH_DSC NVARCHAR(50)

21. P_THazineh — key CH integer
    · add NH nvarchar(50); CG integer; NG nvarchar(50); [TO] nvarchar(100)

22. P_TDaramad — key CD integer
    · add ND nvarchar(50); SHARH nvarchar(100)

23. A_BDaramad — key SHB integer
    · add TA, SA nvarchar(10); CD integer; ND nvarchar(50); SHARH nvarchar(100); MAB money;
        SHRD integer; JNAQD, JCH, JHAV, JMABD money; CK integer; NK nvarchar(100);
        SHO_SANAD, CTH, CGTH integer; NTH nvarchar(50); IS_BESTANKARI bit

# Commission percentages: created with its three-column key before the primitives see it.
24. P_TKarmozd
    — run if missing "create table dbo.P_TKarmozd (INS_CD integer , BZR_CD integer ,COM_CD  integer, primary key(INS_CD , BZR_CD , COM_CD))"
    · key INS_CD integer
    · add INS_CD integer; INS_DSC nvarchar(100); BZR_CD integer; BZR_DSC nvarchar(100);
        COM_CD integer; COM_DSC nvarchar(100); PURSANT float

25. P_TASK — key ID integer
    · add SHARH nvarchar(100); BASHLANISH, QURTULUSH, STS nvarchar(20); CK integer; NK nvarchar(100)

26. P_THESAB_BANKI — key ID integer
    · add SHHesab, NBANK, NSHOBEH, NSahebHesab NVARCHAR(50); Mojudi_Avaliye MONEY

27. Temp_THesab
    — run if missing "create table dbo.Temp_THesab (Name nvarchar(100) )"
    · key Name nvarchar(100)
    · add MAN money; MOB, TEL nvarchar(20); ADR nvarchar(100); TT nvarchar(20)

# SMS recipients outside the account list.
28. P_OTHERS_SMS
    — run if missing "create table dbo.P_OTHERS_SMS (NTH nvarchar(50) )"
    · key NTH nvarchar(50)
    · add MOB nvarchar(20); Group_Name nvarchar(50); TT nvarchar(20)

29. P_SMS_TEXT — key TEXT nvarchar(255)
    · add TEXT_TYPE nvarchar(100)

30. A_EHBTH — key ID integer
    · add TA nvarchar(50); MAB money; SHARH, SHARH2 nvarchar(150); CG_BED, CTH_BED integer;
        NTH_BED nvarchar(50); CG_BES, CTH_BES integer; NTH_BES nvarchar(50);
        SH_ID_BED, SH_ID_BES, CK integer; NK nvarchar(50)

31. P_Document — key Image_ID integer
    · add GRP1, GRP1_DSC, GRP2, GRP2_DSC, INS_DT, INS_USER nvarchar(50);
        Image_Path, Image_DSC nvarchar(200)

# Cash boxes per user, with their two-column key.
33. P_Cash_Users
    — run if missing "create table dbo.P_Cash_Users (CK integer , CASH_CD integer ,CASH_DSC nvarchar(150) ,NK nvarchar(50) , primary key(CK , CASH_CD ))"
    · key CK integer
    · add CASH_CD integer; CASH_DSC nvarchar(150); NK nvarchar(50)

34. A_PARDAKHT — key SH_R integer
    · add Babat_SH_B nvarchar(100); Babat_SH_ID_Elhaq integer

# Document types: dropped, created anew and filled with its ten rows on every run; the rows go
# in after the step's gauge advances.
36. P_Sanad_Type
    — run "IF OBJECT_ID('P_Sanad_Type') IS NOT NULL DROP Table P_Sanad_Type "
    · key Sanad_CD integer
    · add Sanad_DSC nvarchar(150)
    · gauges
    · run "delete from P_Sanad_Type"
    · run "insert into  P_Sanad_Type values (1 ,'سند صدور بيمه نامه')"
    · run "insert into  P_Sanad_Type values (2 ,'سند دريافت')"
    · run "insert into  P_Sanad_Type values (3 ,'سند پرداخت')"
    · run "insert into  P_Sanad_Type values (4 ,'سند تخفيف به مشتري')"
    · run "insert into  P_Sanad_Type values (5 ,'سند فسخ يا الحاقيه')"
    · run "insert into  P_Sanad_Type values (6 ,'سند هزينه')"
    · run "insert into  P_Sanad_Type values (7 ,'سند درآمد')"
    · run "insert into  P_Sanad_Type values (8 ,'سند انتقال حساب بين طرف حسابها')"
    · run "insert into  P_Sanad_Type values (9 ,'سند عودت چک')"
    · run "insert into  P_Sanad_Type values (10 ,'سند برگشت چک')"

# Vehicle policy proposals, with an identity key when the step creates the table.
39. T_Offers
    — run if missing "create table T_Offers (Offer_ID integer  NOT NULL IDENTITY (1, 1))"
    · key Offer_ID integer
    · add CB integer; NB nvarchar(50); CTH integer; NTH nvarchar(100);
        SH_SH, NATIONAL_CD, TEL, MOB nvarchar(50); ADR nvarchar(150); TT, POST_CD nvarchar(50);
        SYSTEM_TYPE_ID integer; SYSTEM_TYPE_DSC nvarchar(50); CAR_TYPE_ID integer;
        CAR_TYPE_DSC nvarchar(50); SARNESHIN_NUM, PELAK_TYPE_ID integer;
        PELAK_TYPE_DSC, PELAK_TYPE_DSC2, CAPACITY, SH_PELAK, CAR_COLOR nvarchar(50);
        SILANDR_NUM integer; SH_MOTOR, SH_SHASI nvarchar(50); PRODUCT_YEAR nvarchar(10);
        SAVARI_USAGE_ID integer; SAVARI_USAGE_DSC nvarchar(100); BARKESH_USAGE_ID integer;
        BARKESH_USAGE_DSC nvarchar(100); AUTOCAR_USAGE_ID integer; AUTOCAR_USAGE_DSC nvarchar(100);
        SILANDR_NUM_ID, SILANDR_NUM_DSC integer;
        BODY_HURTE_COST, FINANCIAL_COST, DRIVER_BODY_HURTE_COST, MEDICAL_COST money;
        HAS_SALES, SH_BIMENAMEH_PRE, TA_BIMENAMEH_PRE nvarchar(50); INS_COM_ID_PRE integer;
        INS_COM_DSC_PRE, HAS_HURTE nvarchar(50); HURTE_NUM integer

40. T_General
    — run if missing "create table dbo.T_General (ID integer  NOT NULL IDENTITY (1, 1))"
    · key ID integer
    · add CG integer; NG nvarchar(50); ITEM_ID integer; ITEM_DSC nvarchar(100); FATHER_ID integer

41. T_SMS_Sendbox
    — run if missing "create table dbo.T_SMS_Sendbox (ID integer  NOT NULL IDENTITY (1, 1))"
    · key ID integer
    · add FROM_NUM, TO_NUM nvarchar(20); SMS_TEXT nvarchar(250); SEND_DT nvarchar(20);
        USER_VELCO nvarchar(100); RESPONSE_ID nvarchar(50); STS nvarchar(200)

# Received messages; the text of an older database is widened.
44. T_SMS_Inbox
    — run if missing "create table dbo.T_SMS_Inbox (ID integer  NOT NULL IDENTITY (1, 1))"
    · key ID integer
    · add FROM_NUM, TO_NUM nvarchar(20); SMS_TEXT nvarchar(450); Receive_DT, Receive_SA nvarchar(20);
        USER_VELCO nvarchar(100); Msg_ID integer
    · run "alter table  T_SMS_Inbox alter column [SMS_TEXT] nvarchar(450)"

45. T_SMS_Vote — key VOTE_ID integer primary key
    · add VOTE_TITLE nvarchar(250); BEGIN_DT, END_DT nvarchar(20); IS_COMPETITION bit

# Options of an SMS poll; the foreign key to the poll is rebuilt.
46. T_SMS_Vote_Dt — key ID integer primary key
    · add VOTE_ID integer; SMS_OPTION, SMS_OPTION_SYNONYM, Auto_Response_Msg_Text nvarchar(250);
        Auto_Response_Line_Num nvarchar(20); IS_Correct bit
    · run "if exists (select name from sys.foreign_keys where name='FK_VOTE_ID') alter table T_SMS_Vote_Dt drop  constraint FK_VOTE_ID "
    · run "alter table T_SMS_Vote_Dt add constraint FK_VOTE_ID foreign key (VOTE_ID) REFERENCES T_Sms_Vote(VOTE_ID) "

48. T_SMS_BlackList — key MOB nvarchar(50)
    · add NTH nvarchar(100)

49. T_Auto_Response — key ID integer primary key
    · add Receive_Text, Response_Text nvarchar(250); BEGIN_DT, END_DT nvarchar(20); sts nvarchar(50)

50. T_Auto_Response_Dt — key ID integer primary key
    · add Secretary_id, Receive_Msg_id, Send_Msg_id integer

51. T_Systempwd — key id integer
    · add Objectpwd varbinary(128)

# Commission percentages per policy kind, year and company.
52. P_TBimeh_Wage_DT — key CB integer not null
    · add Wage_Year nvarchar(50); Wage_Percent, Issuer_Percent float; Ins_com_cd integer
    · run "update P_TBimeh_Wage_DT set Ins_com_cd=1 where Ins_com_cd is null "
    · run "alter table P_TBimeh_Wage_DT alter column CB integer not null "
    · run "alter table P_TBimeh_Wage_DT alter column Wage_Year nvarchar(50) not null "
    · run "alter table P_TBimeh_Wage_DT alter column Ins_com_cd integer not null "
    · run "IF OBJECT_ID('PK_TBimeh_Wage_DT') IS NOT NULL ALTER TABLE P_TBimeh_Wage_DT DROP CONSTRAINT  PK_TBimeh_Wage_DT "
    · run "alter table P_TBimeh_Wage_DT add constraint PK_TBimeh_Wage_DT primary key (Ins_com_cd,CB,Wage_Year) "

# Advantage formulas: the statement holds its own test, so the table is created only when missing.
53. T_Advantage_Formulas
    — run "IF OBJECT_ID('T_Advantage_Formulas') IS  NULL Create table dbo.T_Advantage_Formulas (Formula_ID int not null unique,CG int not null ,CTH int not null,CB int not null , primary key (CG,CTH,CB) )"
    · key Formula_ID integer UNIQUE
    · add CG, CTH integer; NTH nvarchar(150); CB integer; NB nvarchar(150); Amount float;
        Amount_Type nvarchar(50); Calc_Base nvarchar(150)
    · count

# Advantages granted on a policy; the foreign key to the formulas is rebuilt before the count.
54. T_Advantages — key Adv_ID integer primary key
    · add SH_B nvarchar(50) NOT NULL; Formula_ID integer; Amount float; Amount_Type nvarchar(50);
        Calc_Base nvarchar(150); IS_Moaref bit; ID_GMTH int
    · run "if exists (select name from sys.foreign_keys where name='FK_Adv_Formula_ID') alter table T_Advantages drop  constraint FK_Adv_Formula_ID "
    · run "alter table T_Advantages add constraint FK_Adv_Formula_ID foreign key (Formula_ID) REFERENCES T_Advantage_Formulas(Formula_ID) "
    · count

55. T_Insured — key SH_B NVARCHAR(50) NOT NULL
    · add First_Name, Last_Name nvarchar(50); RATIO nvarchar(50) NOT NULL; National_CD nvarchar(15);
        Birth_Date nvarchar(10)
    · count

# Credit lines of the issuing companies: one per company, the index rebuilt after the gauges.
58. T_Credit_Cash — key Cash_CD integer NOT NULL PRIMARY KEY
    · add Cash_DSC nvarchar(50); INS_COM_CD integer; Credit_Roof money; Credit_Length integer;
        Start_Date nvarchar(10)
    · count
    · gauges
    · run "if exists (select 1 from sys.indexes where name='IX_T_Credit_Cash' and object_id=object_id('T_Credit_Cash')) DROP INDEX  IX_T_Credit_Cash ON T_Credit_Cash"
    · run "CREATE UNIQUE NONCLUSTERED INDEX IX_T_Credit_Cash ON T_Credit_Cash (INS_COM_CD ASC) \r"
          "WITH (PAD_INDEX  = OFF, STATISTICS_NORECOMPUTE  = OFF, SORT_IN_TEMPDB = OFF, IGNORE_DUP_KEY = OFF, DROP_EXISTING = OFF, ONLINE = OFF, ALLOW_ROW_LOCKS  = ON, ALLOW_PAGE_LOCKS  = ON) ON [PRIMARY]"

# Policies drawn on a credit line; the foreign key is rebuilt after the gauges.
59. T_Credit_Cash_History — key SH_B nvarchar(100) NOT NULL PRIMARY KEY
    · add Cash_CD integer NOT NULL; Credit_Roof money; Credit_Length, Close_ID integer
    · count
    · gauges
    · run "IF OBJECT_ID('FK_T_Credit_Cash') IS NOT NULL ALTER TABLE T_Credit_Cash_History DROP CONSTRAINT  FK_T_Credit_Cash "
    · run "ALTER TABLE T_Credit_Cash_History ADD CONSTRAINT FK_T_Credit_Cash FOREIGN KEY (Cash_CD) REFERENCES T_Credit_Cash (Cash_CD)\r"

# Expense groups, seeded only when the table holds no row (the test is in the statement).
64. P_TGHAZINEH — key CGH integer primary key
    · add NGH nvarchar(100) not null; SHARH nvarchar(100)
    · run "if not exists (select * from P_TGHAZINEH ) begin insert into P_TGHAZINEH values(1,'هزينه هاي ثابت',''); insert into P_TGHAZINEH values(2,'هزينه هاي غير ثابت','');end; "

66. P_TField — key Field_ID integer primary key
    · add CB integer; Field_Title nvarchar(150); Field_Type, Field_Sts nvarchar(50); CK integer;
        NK nvarchar(50); Ta, Sa nvarchar(10)
)cat";

}  // namespace updater::catalogue::lists
