// Treasury product. The notation is described in updater/catalogue/README.md.
#include "updater/catalogue/lists/lists.h"

namespace updater::catalogue::lists {

const std::string_view kTreasury = R"cat(
product Treasury · steps 10 · reconnect after 6 · gauge2 +1 after each step

1. A_GMTHesab — key ShF integer PRIMARY KEY
    · add TA, SA nvarchar(50); CTH integer; NTH, SHARH nvarchar(150); CSH integer; MAB, MAN_N money;
        CK integer; HOURE nvarchar(50); TOZIH, TO_SH nvarchar(150)
    · alter CK nvarchar(50)
    · add CK, NK nvarchar(50)

2. P_THESAB — key ID integer
    · add CTH integer; NTH nvarchar(150); ADDRESS, TEL1, TEL2, TEL3 nvarchar(50); CM integer;
        NM nvarchar(150); TEL1_M, TEL2_M, TEL3_M nvarchar(50); BED, BES, MA, MN money;
        TA nvarchar(50); NOTE nvarchar(250); SHFA integer; CK, NK nvarchar(50); is_Moavaq bit;
        TA_AR nvarchar(50); ay_counter integer

3. P_HMOAVAQ — key CTH integer
    · add NTH nvarchar(150); TEL, NM nvarchar(50); TEL_M nvarchar(150); MN money;
        SON_VERILMISH nvarchar(50); MOAVAQ_AY integer

4. P_PASS — key CK nvarchar(50)
    · add NK nvarchar(150); PASSWORD nvarchar(50); En_Qoz, En_Edit, En_Del, En_Other bit

5. P_INFORMATION — key ID integer
    · add PATH_BACKUP1, PATH_BACKUP1 nvarchar(250); CO_NAME, Adr nvarchar(150);
        Tel1, Tel2 nvarchar(50); Note nvarchar(150); AUTO_BACKUP bit;
        big_mab, medium_mab1, medium_mab2, low_mab money; big_AY, MEDIUM_AY, low_AY integer;
        Bashlat, Son nvarchar(50)

6. P_YIL — key BASHLA nvarchar(50)
    · add BASHLA, SON nvarchar(50)

7. A_KHarid_Kala — key SHF integer
    · add CAnbar integer; NAnbar nvarchar(10); CKala integer; NKala, NVahed nvarchar(100);
        NUM_K, NUM_J, NUM float; FI, JHAZINEH, JSATR money; SHARH nvarchar(100)

8. P_Kala — key CKala integer
    · add NKala nvarchar(50); mojudi integer; Fi_Furush money; nvahed nvarchar(50);
        NOTE nvarchar(100)

9. A_GMTHESAB_OLD — key ShF integer PRIMARY KEY
    · add TA, SA nvarchar(50); CTH integer; NTH, SHARH nvarchar(150); CSH integer; MAB, MAN_N money;
        CK integer; HOURE nvarchar(50); TOZIH, TO_SH nvarchar(150)
    · alter CK nvarchar(50)
    · add CK, NK nvarchar(50)

# The reminder function, dropped and created anew on every run; it moves neither gauge. The
# creation text is five pieces, each ended by a single carriage return.
10. FN_Last_Reminder — no create · no count · no gauges
    · run "IF OBJECT_ID('DBO.FN_Last_Reminder') IS NOT NULL DROP FUNCTION DBO.FN_Last_Reminder "
    · run " CREATE FUNCTION [dbo].[FN_Last_Reminder] (@CTH INT ) RETURNS  money as begin\r"
          " declare @reminder money select @reminder= isnull(sum(T.MAB) , 0)  from (\r"
          " select * from A_GMTHESAB where CTH=@cth \r"
          " union select * from A_GMTHESAB_OLD where CTH=@cth) T \r"
          " return @reminder end \r"
)cat";

}  // namespace updater::catalogue::lists
