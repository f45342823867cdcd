// Touch-screen sales product. The notation is described in updater/catalogue/README.md.
#include "updater/catalogue/lists/lists.h"

namespace updater::catalogue::lists {

const std::string_view kTouchpos = R"cat(
product Touchpos · steps 19 · reconnect after 6, 13 · gauge2 +1 after each step

1. A_CDaryafti — key SH_SERIAL nvarchar(50)
    · add sharh, TA_SARRESID, NBANK nvarchar(100); MAB money; VAZ nvarchar(100); CTH integer;
        NTH nvarchar(100); CTH_M integer; NTH_M nvarchar(100); SH_RP integer;
        SELECTED, IS_AVAL_DOREH bit; VUSUL_TYPE nvarchar(20); SH_ID integer

2. A_CPardakhti — key SH_SERIAL nvarchar(50)
    · add sharh nvarchar(100); SH_R integer;
        TA_SARRESID, SH_HESAB, NSAHEB_HESAB, NBANK nvarchar(100); MAB money; VAZ nvarchar(100);
        CTH_M integer; NTH_M nvarchar(100); IS_AVAL_DOREH bit; SH_ID integer

3. A_daryaft — key SH_R integer
    · add TA nvarchar(10); SHARH nvarchar(100); MAB, JNAQD, JCHEK, JTAKH money;
        SH_HESAB, NBANK nvarchar(50); JHAVALEH, JKOL money; CTH integer; NTH nvarchar(100);
        SH_ID_GH, SH_ID_GS integer

4. A_FURUSH — key SH_F integer
    · add TA nvarchar(10); ADR, SHARH nvarchar(100); JHAZINEH, JPAYE, JTAKH, JKOL money;
        CTH integer; NTH nvarchar(100)

5. A_FURUSH_kala — key SH_F integer
    · add CANBAR integer; NAnbar nvarchar(100); CKALA integer; NKALA nvarchar(100);
        NUM_K, NUM_J, NUM float; NVahed nvarchar(50); FI, JSATR money; SHARH nvarchar(100)

6. A_GMTHesab — key ID integer
    · add TA nvarchar(10); SH_Sanad, CA integer; NA nvarchar(100); CTH integer; NTH nvarchar(100);
        BED, BES money; REC nvarchar(10); MAN money; SHARH nvarchar(150); CK integer;
        NK nvarchar(100)

7. A_KHARID — key SHF integer
    · add TA nvarchar(10); CTH integer; NTH, ADR, SHARH nvarchar(100);
        JPAYE, JHAZINEH, JTAKH, JKOL money; SH_R integer

8. A_KHarid_Kala — key SHF integer
    · add CAnbar integer; NAnbar nvarchar(10); CKala integer; NKala, NVahed nvarchar(100);
        NUM_K, NUM_J, NUM float; FI, JHAZINEH, JSATR money; SHARH nvarchar(100)

9. A_Pardakht — key SH_R integer
    · add TA nvarchar(15); CTH integer; NTH nvarchar(100); JNAQD, JCHEK, JCHEK_ASH, JKOL money;
        SHARH nvarchar(200); SH_HESAB, NBANK nvarchar(50); JHAVALEH money;
        SH_ID_GH, SH_ID_GS integer

10. P_INFO — key ON1 nvarchar(50)
    · add ON1 nvarchar(50); ON2 nvarchar(100); TEL1, TEL2, MOB, EMAIL, ADR nvarchar(50);
        AUTO_BACK BIT; BACK_PATH nvarchar(50)

11. P_Kala — key CKala integer
    · add NKala nvarchar(50); mojudi integer; Fi_Furush money; nvahed nvarchar(50);
        NOTE nvarchar(100)

12. P_Pass — key CK nvarchar(50)
    · add NK, PASSWORD nvarchar(50); En_Qoz, En_Edit, En_Del, En_Other bit

13. P_TTHESAB — key CTH integer
    · add NTH nvarchar(150); ADDRESS, TEL1, TEL2, TEL3 nvarchar(50); CM integer; NM nvarchar(150);
        TEL1_M, TEL2_M, TEL3_M nvarchar(50); BED, BES, MA, MN money; TA nvarchar(50);
        NOTE nvarchar(250); SHFA integer; CK, NK nvarchar(50); is_Moavaq bit; TA_AR nvarchar(50);
        ay_counter integer

14. P_TSanduq — key CASH_CD integer
    · add MOJUDI MONEY; CASH_DSC NVARCHAR(50)

15. P_THESAB_BANKI — key SHHesab NVARCHAR(50)
    · add NBANK, NSHOBEH, NSahebHesab NVARCHAR(50); Mojudi_Avaliye MONEY

16. A_GHAVALEH — key ID integer
    · add TA nvarchar(50); SHARH nvarchar(200); SH_HESAB, NBANK nvarchar(50); BED, BES money

17. A_GMSANDUQ — key ID integer
    · add SHARH nvarchar(100); TA nvarchar(50); CS integer; NS nvarchar(50); BED, BES money

18. A_Enteqal — key ID integer
    · add TA, HP, NHP, HD, NHD nvarchar(50); MAB money; SHARH nvarchar(150);
        Transfer_type nvarchar(10); SH_ID_P, SH_ID_D integer

19. A_Hazineh — key ID integer
    · add TA nvarchar(50); MAB money; SHARH nvarchar(150); cash_cd integer; cash_dsc nvarchar(50);
        JNaqd_par money; sh_hesab, nbank nvarchar(50); JHav_par money; SH_ID_GS, SH_ID_GH integer
)cat";

}  // namespace updater::catalogue::lists
