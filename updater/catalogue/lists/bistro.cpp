// Restaurant product. The notation is described in updater/catalogue/README.md.
#include "updater/catalogue/lists/lists.h"

namespace updater::catalogue::lists {

const std::string_view kBistro = R"cat(
product Bistro · steps 13 · reconnect after 6

1. A_Daryaft — key shr Integer
    · add TA nvarchar(10); CTH Integer; NTH nvarchar(50); JNAQD, JCHEK, JTAKH, JKOL money;
        SHARH nvarchar(100)

2. A_Furush — key SHF Integer
    · add TA nvarchar(10); CTH Integer; NTH, ADR nvarchar(50); SHARH nvarchar(100);
        JPAYE, JHAZINEH, JTAKH, JKOL money; TEL nvarchar(10); SH_MIZ, SH_R Integer;
        TASVIYE nvarchar(50); SH_Sudur, CTH_PK Integer; NTH_PK nvarchar(50); ADR_PK nvarchar(100);
        TEL_PK nvarchar(50); IS_Modify Integer

3. A_Furush_Kala — key ID Integer
    · add ID, SHF, CAnbar Integer; NAnbar nvarchar(50); CKALA Integer; NKALA nvarchar(50);
        CG Integer; NG nvarchar(50); NUM float; nvahed nvarchar(50); FI, JSATR money;
        SHARH nvarchar(100); p1, p2, p3 bit

4. A_GMTHesab — key ID Integer
    · add TA nvarchar(10); SH_SANAD, CA Integer; NA nvarchar(50); CTH Integer; NTH nvarchar(50);
        BED, BES money; REC nvarchar(20); MAN money; SHARH nvarchar(100); CK Integer;
        NK nvarchar(50)

5. A_KHARID — key SHF Integer
    · add TA nvarchar(10); CTH Integer; NTH, ADR nvarchar(50); SHARH nvarchar(100);
        JPAYE, JHAZINEH, JTAKH, JKOL money

6. A_KHarid_Kala — key SHF Integer
    · add CAnbar Integer; NAnbar nvarchar(50); CKALA Integer; NKALA nvarchar(50); CG Integer;
        NG nvarchar(50); NUM float; nvahed nvarchar(50); FI, JSATR money; SHARH nvarchar(100)

7. A_Pardakht — key shr Integer
    · add TA nvarchar(10); CTH Integer; NTH nvarchar(50); JNAQD, JCHEK, JKOL money;
        SHARH nvarchar(100)

8. P_GKala — key CGKala Integer
    · add NGKala nvarchar(50)

9. P_Kala — key CKala Integer
    · add NKala nvarchar(50); CG Integer; NG nvarchar(50); Mojudi Integer; fi_furush money;
        nvahed nvarchar(50); Note nvarchar(100); p1, p2, p3 bit; num_furush float; sum_furush money

10. P_TTHESAB — key CTH integer
    · add NTH nvarchar(150); ADDRESS, TEL1, TEL2, TEL3 nvarchar(50); CM integer; NM nvarchar(150);
        TEL1_M, TEL2_M, TEL3_M nvarchar(50); BED, BES, MA, MN money; TA nvarchar(50);
        NOTE nvarchar(250); SHFA integer; CK, NK nvarchar(50); is_Moavaq bit; TA_AR nvarchar(50);
        ay_counter integer

# After its columns, seven type changes through the query path, on every run.
11. Setting — key shr Integer
    · add ON1, ON2, PAYAM nvarchar(50); Auto_back, Auto_print, Auto_New integer;
        back_path, name_p1 nvarchar(50); num_p1, index_p1 Integer; name_p2 nvarchar(50);
        num_p2, index_p2 Integer; name_p3 nvarchar(50);
        num_p3, index_p3, preview, TO_P1, TO_P2, TO_P3, cth_day Integer; nth_day nvarchar(50);
        First_Sudur, left_distance Integer; COM_PORT nvarchar(50)
    · query "alter table Setting alter column Auto_back  integer\r\n"
    · query "alter table Setting alter column Auto_print  integer\r\n"
    · query "alter table Setting alter column Auto_New  integer\r\n"
    · query "alter table Setting alter column preview  integer\r\n"
    · query "alter table Setting alter column TO_P1  integer\r\n"
    · query "alter table Setting alter column TO_P2  integer\r\n"
    · query "alter table Setting alter column TO_P3  integer\r\n"

# The system manager's user row, seeded when the table holds no row; the initial password is a
# setting, bound to :p1. Then one more advance of Gauge2.
12. P_Pass — key CK nvarchar(50)
    · add NK nvarchar(50); PASSWORD nvarchar(100);
        en_qoz, en_edit, en_del, en_other, en_dar, en_par, en_furush, en_kharid, en_tp, en_set bit
    · no count
    · query if empty bind :p1 initial password
          " INSERT INTO P_PASS  (CK,NK,PASSWORD,en_qoz,en_edit,en_del,en_other,en_dar,en_par,en_furush,en_kharid,en_tp,en_set)\r\n"
          "  VALUES (1,'مديري سيستم',:p1,1,1,1,1,1,1,1,1,1,1)  \r\n"
    · gauge2 +1

13. P_TPEYK — key CTH integer
    · add NTH nvarchar(150); ADR, TEL1, TEL2, TEL3 nvarchar(50); BED, BES, MA, MN money;
        TA nvarchar(50); NOTE nvarchar(250); SHFA integer; CK, NK nvarchar(50); is_Moavaq bit;
        TA_AR nvarchar(50); ay_counter integer
)cat";

}  // namespace updater::catalogue::lists
