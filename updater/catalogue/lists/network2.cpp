// Internet-service resale product. The notation is described in updater/catalogue/README.md.
#include "updater/catalogue/lists/lists.h"

namespace updater::catalogue::lists {

const std::string_view kNetwork2 = R"cat(
product Network2 · steps 49 · drop table LOGIN first · reconnect after 12, 22, 33, 43
    · gauge2 +1 after each step

1. p_user — key CK nvarchar(50)
    · add PASS, CTH nvarchar(50); NTH nvarchar(150); NGTH nvarchar(50); Semat nvarchar(150);
        En_Del, En_Edit, En_list, En_Setup, En_TPSer, En_TPaye, En_TSer, En_TCenter, En_TKala,
        En_TTH, En_Daryaft, En_Furush, En_mali, En_kartabl, En_Compny, En_Act, dem_follow, dem_ser,
        dem_tarh, dem_kala, dem_sharz, view_sarfasl bit; news_id integer

2. P_GTHesab — key CG integer
    · add NG nvarchar(50); TOZih nvarchar(150); CG_H nvarchar(10)

3. A_DSADSL — key ID_D float
    · add ID_D float; TEL_ADSL nvarchar(50); ADR_ADSL nvarchar(150);
        TA, NS_KHAD, NOE_IP, CK, CTH_H, NTH, CTH_R, NTH_R, CTH_I, NTH_I nvarchar(50);
        SH_Sanad float; CShahri nvarchar(10);
        Shenase_karbari, PASS_Karbari, CQalam, NSERVICE, MODAT_SERVICE, IP_TIME nvarchar(50);
        id_kar integer; EXTRA_GB, Active_Date, Finish_Date nvarchar(50); CA integer;
        NA, SA nvarchar(50);
        JService, JIP, JTraffic, jAbunman, JRanjh, j4drasad, JMODEM, JNASB, JDrive, MOTAFAREGE,
        JKOL money; vaz, CBarrasi, CFani, PORT, SLAT, pri_new, Sharz_type nvarchar(50);
        Sharz_Date nvarchar(15); SH_FISH, CTarh, NTarh, CKala, NKala nvarchar(50); Nasb_by_AD bit;
        CGKala, NGKala, CGSER, NGSER nvarchar(50); pie_day integer; pie_volum nvarchar(10);
        pie_money money;
        tas_type1, tas_type2, sh_card, four_digit_card, sh_hesab, sh_fish nvarchar(50);
        CSanduq integer; NSanduq nvarchar(50)

4. P_TH_Haq — key CTH_H nvarchar(50)
    · add NTH_FA, NTH_EN, NPedar, SH_SH, SH_PASS, NKESHVAR, MAHAL_SUDUR, TT, JENSIYAT, SHOGHL,
        TAHSILAT nvarchar(50); ADR nvarchar(150);
        CODE_M, CODE_P, MOBILE, FAX, CODE_SHAHRI, TEL, CTH_I, NTH_I, EMAIL nvarchar(50);
        CMoaref integer; NMoaref nvarchar(50); Note nvarchar(250); Note_visible bit;
        CG_H, CH_NOMA nvarchar(50)

5. P_TH_Huq — key CTH_H nvarchar(50)
    · add NSHERKAT, SH_SABT, MAHAL_SABT, NMODIR, NOE_FAALIYAT, ADR_SHERKAT, TEL_SHERKAT, CTH_I,
        NTH_I, EMAIL, FAX, CODE_SHAHRI, MOBILE, CODE_P nvarchar(50); CMoaref integer;
        NMoaref nvarchar(50); CMN_SH nvarchar(10); NN_SH, SEMAT nvarchar(50); Note nvarchar(250);
        Note_visible bit; CG_H, CH_NOMA nvarchar(50)

6. P_News — key ID_News integer
    · add Text nvarchar(150); Insert_Date nvarchar(50); View_Count integer; CK nvarchar(50)

7. P_Service — key CSERVICE nvarchar(50)
    · add NService nvarchar(100); CG nvarchar(50); NG nvarchar(150); Level integer;
        TIME, SPEED, SERI, USED_TYPE, HIGH_SPEED, TRAFFIC nvarchar(50);
        AY_COST, floor_COST, ALL_COST money; PROPERTY nvarchar(250); CT_new, CT_charg integer

8. P_SGroup — key CGS integer
    · add NGS nvarchar(150); Abunman_Cost money; Act_Abunman, CTH integer; NTH nvarchar(150);
        Extera nvarchar(50)

9. P_STime — key CTS integer
    · add NTS nvarchar(50); Time_mounth, Time_Day integer; Extera nvarchar(50)

10. P_SSpeed — key CSS integer
    · add NSS nvarchar(150); Extera nvarchar(50)

11. P_SUsed — key CUS integer
    · add NUS nvarchar(150); Extera nvarchar(50)

12. P_SSeri — key CSerS integer
    · add NSerS nvarchar(150); Extera nvarchar(50); IS_Star bit

13. P_STraffic — key CTrS integer
    · add NTrS nvarchar(150); Extera nvarchar(50)

14. X_Customer — key ID integer
    · add CTH_H nvarchar(50); NTH nvarchar(150); Type, Data nvarchar(50); CS integer;
        NCS nvarchar(150)

15. E_Error — key id integer
    · add TA, SA, CTH_H, NTH, Shenase_karbari nvarchar(50); CS integer; CK nvarchar(50);
        Cer integer; onvan nvarchar(50); sorqu, yol nvarchar(250); Resp_id integer

16. A_DSWimax — key ID_D float
    · add ID_D float; TEL_ADSL nvarchar(50); ADR_ADSL nvarchar(150);
        TA, NS_KHAD, NOE_IP, CK, CTH_H, NTH, CTH_R, NTH_R, CTH_I, NTH_I nvarchar(50);
        SH_Sanad float; CShahri nvarchar(10);
        Shenase_karbari, PASS_Karbari, CQalam, NSERVICE, MODAT_SERVICE, IP_TIME nvarchar(50);
        id_kar integer; EXTRA_GB, Active_Date, Finish_Date nvarchar(50); CA integer;
        NA, SA nvarchar(50);
        JService, JIP, JTraffic, jAbunman, j4drasad, JMODEM, JNASB, JDrive, MOTAFAREGE, JKOL money;
        vaz, CBarrasi, CFani, PORT, SLAT, pri_new, Sharz_type nvarchar(50); Sharz_Date nvarchar(15);
        SH_FISH nvarchar(50); CTarh integer; NTarh nvarchar(50); Nasb_by_AD bit;
        CBarrasi, Modem_type, Modem_Serial, MAC, URI, Password, Latitude, Longtitude, CFani, BSID,
        RSSI, CINR, SH_MOSHTARAK, SH_PARDAXT, Active_Date, Finish_Date, vaz nvarchar(50)

17. P_Error — key CEr integer
    · add onvan nvarchar(150); sorqu, yol nvarchar(255)

18. P_Set — key ID integer
    · add Main_Site nvarchar(50);
        ADSL_Drive_Cost, ADSL_Install_Cost, ADSL_Ranjh_Cost, ADSL_Abunman_Cost, WIMAX_Drive_Cost,
        WIMAX_Install_Cost, WIMAX_Ranjh_Cost, WIMAX_Abunman_Cost, WIFI_Drive_Cost,
        WIFI_Install_Cost, WIFI_Ranjh_Cost, WIFI_Abunman_Cost money;
        name_co, name_modir nvarchar(50); address nvarchar(150); tel1, tel2, fax, mob nvarchar(20);
        email, web nvarchar(40); arm, sign, mohr image

19. P_TModem — key ID integer
    · add NModem, Modem_Serial, MAC nvarchar(50); para money

20. P_Xtra_Volum — key ID integer
    · add sharh nvarchar(20); mab money

21. P_TTarh — key CTarh nvarchar(50)
    · add NTarh nvarchar(100); CGTarh, NGTarh nvarchar(50); level integer;
        CKala, NKala, CGKala, NGKala, CSer, NSer, CGSer, NGSer nvarchar(50);
        TA_SH, TA_P nvarchar(10); pie_day integer; pie_volum nvarchar(10); pie_money money;
        Per_Tax float; modem_cost, service_cost money; CEemal integer;
        Noe_Eemal, Service_type nvarchar(50)

22. J_Tarh_Ser — key ID integer
    · add CTarh integer; CSer nvarchar(50); Ta_sh, Ta_P nvarchar(10); CEemal integer

23. Login — key ID Integer
    · add ID Integer; Ta, Saat nvarchar(50); CKarbar, Name_Form, Name_Amal nvarchar(100);
        Sharh_Amal nvarchar(250); Noe_Amal Integer

24. P_Mokhaberat — key center_code integer
    · add province, city, city_code, center_name nvarchar(50); center_adr nvarchar(100);
        Boss_name nvarchar(50); Boss_Tel nvarchar(10); viewer_name nvarchar(50);
        viewer_tel nvarchar(10); data_name nvarchar(50); data_tel nvarchar(10);
        sharh, mdf_prop nvarchar(100); port_num integer

25. TPre_Num — key Pre_Num integer
    · add City_code1 nvarchar(10); center_code integer;
        province, city, center_name, center_adr, Note nvarchar(50); CGS integer; NGS nvarchar(50)

26. A_GMTHesab — key ID integer
    · add SH_SANAD float; TA nvarchar(10); SA nvarchar(15); CA integer; NA nvarchar(150);
        BED, BES money; SHARH nvarchar(100); CTH_H, NTH, CTH_R, NTH_R, CTH_I, NTH_I nvarchar(50)

27. P_GKala — key CGK integer
    · add NGK nvarchar(100)

28. P_Kala — key CK integer
    · add is_xadamat bit; NK nvarchar(100); CGK nvarchar(30); NGK nvarchar(100); Level integer;
        Cost money; Number integer; SH_Moshtarak, SH_Pardakht, SH_Serial, Password nvarchar(20)

29. P_TTHesab — key CTH integer
    · add CTH_H nvarchar(20); NTH, ONVAN nvarchar(100); CGTH integer; CG_H nvarchar(5);
        NGTH nvarchar(100); Tel nvarchar(10); mob nvarchar(15); Fax nvarchar(10);
        email, web nvarchar(30); ADR nvarchar(100); BED, BES, MA, MN, Saqf_Etebar money

30. P_Hesab — key ID Integer
    · add CGH nvarchar(10); NGH nvarchar(100); KOL nvarchar(10); N_KOL nvarchar(100);
        MOIN nvarchar(10); N_MOIN nvarchar(100); TAF nvarchar(10); N_TAF nvarchar(100);
        TAF2 nvarchar(10); N_TAF2, MAHIYAT nvarchar(100); BED, BES, MN money; Recog nvarchar(20);
        CHesab, NHesab, CHesab_str nvarchar(100)

31. A_Action — key ID integer
    · add NK nvarchar(50); SHARH nvarchar(100); TA, SA, SH_SANAD nvarchar(20);
        NTH, NGTH nvarchar(50)

32. P_Extra — key ID integer
    · add CHesab nvarchar(20); field_name nvarchar(50); Data nvarchar(100)

33. P_Sub_staff — key CHesab nvarchar(20)
    · add ID Integer; CHesab_up nvarchar(20); NHesab_up, Staff_name, semat, Act_place nvarchar(50);
        Email nvarchar(20); tel nvarchar(15); inter_tel nvarchar(5); mob nvarchar(15)

34. T_Kala — key CQalam nvarchar(50)
    · add CG_Aqlam, NG_Aqlam nvarchar(100); kol_q, moin_q, taf_q, CQalam_str nvarchar(50);
        NQalam, NQalam_T nvarchar(100); NUM_A, NUM_N, Level integer; out_define bit

35. P_Jobs — key ID integer
    · add jon_name nvarchar(50)

36. A_040 — key ID integer
    · add CTH, NTH nvarchar(50); Tel1, Tel2, Tel3 nvarchar(20); MAB_sharz money; TA nvarchar(15);
        Code_shahri nvarchar(10); CTH_R, NTH_R, code_ozv nvarchar(50)

37. P_040_SHARZ — key MAB money

38. P_LService — key sh_karbari nvarchar(50)
    · add CA integer; CQalam nvarchar(50); NQalam nvarchar(100); CTH_H nvarchar(50);
        NTH nvarchar(100); mab money

39. K_Barrasi — key ID integer
    · add CTH, NTH, CReg, NReg nvarchar(50); TA_R nvarchar(10); CTH_B, NTH_B nvarchar(50);
        TA_B nvarchar(10); CTH_F, NTH_F nvarchar(50); TA_F nvarchar(10); CA integer;
        NA nvarchar(100); Done_B, Need_F, Done_F bit

40. P_IPStatic — key id integer
    · add time integer; mab money

41. A_Host — key id integer
    · add space nvarchar(20); Site nvarchar(100); TA nvarchar(10);
        server_kind, server_name, CTH, NTH, CTH_R, NTH_R, NA nvarchar(50); MAB money

42. P_Host_Space — key Space nvarchar(15)
    · add mab money

43. P_SWimax — key CSERVICE nvarchar(50)
    · add NService nvarchar(100); CG nvarchar(50); NG nvarchar(150); Level integer;
        TIME, SPEED, SERI, USED_TYPE, HIGH_SPEED, TRAFFIC nvarchar(50);
        AY_COST, floor_COST, ALL_COST money; PROPERTY nvarchar(250); CT_new, CT_charg integer

44. P_SWiFi — key CSERVICE nvarchar(50)
    · add NService nvarchar(100); CG nvarchar(50); NG nvarchar(150); Level integer;
        TIME, SPEED, SERI, USED_TYPE, HIGH_SPEED, TRAFFIC nvarchar(50);
        AY_COST, floor_COST, ALL_COST money; PROPERTY nvarchar(250); CT_new, CT_charg integer

45. A_DSWiFi — key ID_D float
    · add TEL_ADSL nvarchar(50); ADR_ADSL nvarchar(150);
        TA, NS_KHAD, NOE_IP, CK, CTH_H, NTH, CTH_R, NTH_R, CTH_I, NTH_I nvarchar(50);
        SH_Sanad float; CShahri nvarchar(10);
        Shenase_karbari, PASS_Karbari, CQalam, NSERVICE, MODAT_SERVICE, IP_TIME nvarchar(50);
        id_kar integer; EXTRA_GB, Active_Date, Finish_Date nvarchar(50); CA integer;
        NA, SA nvarchar(50);
        JService, JIP, JTraffic, jAbunman, j4drasad, JMODEM, JNASB, JDrive, MOTAFAREGE, JKOL money;
        vaz, CBarrasi, CFani, PORT, SLAT, pri_new, Sharz_type nvarchar(50); Sharz_Date nvarchar(15);
        SH_FISH nvarchar(50); CTarh integer; NTarh nvarchar(50); Nasb_by_AD bit

46. Kartabl — key ID integer
    · add CTH, NTH, CTH_R, NTH_R nvarchar(50); TA nvarchar(15); sharh nvarchar(150); CA integer;
        Need_Barrasi, Done_Barrasi, no_Accept_Barrasi bit; TA_Barrasi nvarchar(15);
        SHARH_Barrasi nvarchar(150); code_ozviyat nvarchar(50);
        Need_Muxabirat, Accept_Muxabirat bit; TA_Muxabirat nvarchar(15);
        radif, tabage, port nvarchar(50); no_Accept_Muxabirat bit; since_muxabirat nvarchar(150);
        Need_furush, Accept_furush bit; TA_furush nvarchar(15);
        sh_karbari, URI, PASS, MAC, modem_Serial, sh_pardaxt, sh_eshterak, langtitud,
        intitud nvarchar(50); Need_check, using, error, actived bit

47. P_Server — key ID integer
    · add code integer; server_name nvarchar(50)

48. P_Suffix — key ID integer
    · add Suffix nvarchar(50)

49. A_Domain — key ID integer
    · add CTH_H, NTH, CTH_R, NTH_R, CTH_I, NTH_I nvarchar(50); SH_Sanad float; id_kar integer;
        JKOL money; name1 nvarchar(50); Suf1 nvarchar(10); name2 nvarchar(50); Suf2 nvarchar(10);
        name3 nvarchar(50); Suf3 nvarchar(10); name4 nvarchar(50); Suf4 nvarchar(10);
        name5 nvarchar(50); Suf5 nvarchar(10)
)cat";

}  // namespace updater::catalogue::lists
