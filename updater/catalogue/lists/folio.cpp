// Office-automation product. The notation is described in updater/catalogue/README.md.
#include "updater/catalogue/lists/lists.h"

namespace updater::catalogue::lists {

const std::string_view kFolio = R"cat(
product Folio · steps 8

1. TCapability — key ID Integer
    · add ID Integer PRIMARY KEY; path nvarchar(150); pic_type, Pic_mode nvarchar(50);
        Brightness, contrast Float; resolution, scan_mode nvarchar(50); Rotation Integer;
        show_UI bit; layout_L, layout_R, layout_T, layout_B Float; show_text bit;
        text nvarchar(250); text_L, text_T, text_W, text_H Integer; HAlign nvarchar(50);
        VAlign, CO_Text nvarchar(200); ONE_Page, Multi_Page bit

2. Transfer — key CT Integer
    · add CT Integer PRIMARY KEY;
        ONT, BF, Noe_T, VazT, OSTAN, city, BAXSH, DAST_EJRAYI, BANK_AMEL, SH_BANK_SARP,
        SH_BANK nvarchar(255); zar_T Integer;
        VAHED_ZAR, NOE_MOD_T, ADD_T, ishleyen_pish, ishleyen_mosavab, ishleyen_ilqar,
        ishleyen_bah_dastqah, ishleyen_bah_bank, gorulmush_pay_pish, ilqar_pay_pish,
        duran_verinty_pish, gazar_verinty_pish, duran_gazar_ver_pish, gorulmush_pay_deyim,
        ilqar_pay_deyim, duran_verinty_deyim, gazar_verinty_deyim, duran_ve_gazar_verinty_deyim,
        gorulmush_pay_ilqar, ilqar_pay_ilqar, duran_verinty_ilqar, gazar_verinty_ilqar,
        duran_ve_gazar_verinty_ilqar, verilmish_para, yardim_sayisi_bakim, parani_veran_yer,
        verinty_qazanci_yuzda, verilmish_borc_sayisi, goturum_talasma_chaghi_qun,
        ilqar_baglanti_qunu, ilk_para_tokma_qunu, son_para_tokma_qunu, set_qoturum_qunu,
        bank_qoturum_qunu, yardim_pish_qunu, ishch_adi, ishchi_sayqisi, ishchi_addresi, ishchi_tel,
        ishchi_post_kodu, kadin_kishi, doghum_qunu, el_kodu, bilgi_ujalighi, basharat_ay, chixar,
        chixar_ujalighi, company_sayisi, co_yazilim_qunu, co_yazilim_yeri, baxsh_status,
        yardim_olchusu, yardim_verilan_qunu, yardimi_veran_kas nvarchar(255)

3. Test — key ID Integer
    · add ID Integer PRIMARY KEY

4. yollar — key CTY Integer
    · add CTY Integer PRIMARY KEY;
        y1, y2, y3, y4, y5, y6, y7, y8, y9, y10, y21, y22, y23, y24, y25, y31, y32, y33, y34, y35,
        y40 Bit; path nvarchar(255)

5. Tsetting — key ID Integer
    · add ID Integer PRIMARY KEY; NK nvarchar(150); CK Integer; PASSword nvarchar(150);
        need_tayid, show_UI bit; save_path nvarchar(255);
        TTrCol_Sayisi, resolution_x, resolution_y Integer; show_caption bit;
        caption_LEFT, caption_TOP, caption_WIDTH, caption_HEIGHT Integer; caption nvarchar(255);
        image_L, image_R, image_T, image_B Float; no_password, PAGE_Autonum bit; field_count Integer

6. TModify — key CTM Integer
    · add CTM Integer PRIMARY KEY; Title_Modified nvarchar(255); darsad_tayid Float;
        code_rahgiri, radif_mosavab, chand_radif nvarchar(255); ishlayan Integer;
        Tel1, Tel2, Tel3, yardim_veran, vaz_parvande nvarchar(50); vaz_p_code, yeni_yardim Integer

7. TColumn_Size — key ID Integer
    · add ID Integer PRIMARY KEY; NDBGrid nvarchar(50);
        col0, col1, col2, col3, col4, col5, col6, col7, col8, col9, col10, col11, col12, col13,
        col14, col15, col16, col17, col18, col19, col20, col21, col22, col23 Integer

8. yapraqlar — key ID Integer
    · add ID Integer PRIMARY KEY; Name nvarchar(50)
)cat";

}  // namespace updater::catalogue::lists
