// Policy-agency product: the entries of its functions and triggers, in the catalogue
// notation (updater/catalogue/README.md); they join the table steps of agency.cpp by number.
// Each step drops its object when present and creates it anew from its full text, pieces ended
// by a single carriage return (Dosya_Arashtir's pieces join with nothing between them).
#include "updater/catalogue/lists/lists.h"

namespace updater::catalogue::lists {

// Gives the upgrade run the product's stored logic as data: functions that turn documents, dates,
// advantages and balances into values, and triggers that keep the credit-line history in step with
// the policies. A step sends two statements, one that drops an existing object and one that
// creates it, so a database takes over the text held here on each run. The functions read tables
// and views by name when called, and the triggers fire on later inserts and deletes of policies.
// The run itself calls none of them in these steps.
const std::string_view kAgencyRoutines = R"cat(
# A readable description of a receipt (@CA 2) or payment (@CA 3) document with its cash,
# transfer and cheque items. Its pieces join with nothing between them.
32. Dosya_Arashtir — no create · no count · no gauges
    · run "IF OBJECT_ID('DBO.DOSYA_ARASHTIR') IS NOT NULL DROP FUNCTION DBO.DOSYA_ARASHTIR "
    · run " CREATE FUNCTION DBO.[Dosya_Arashtir](@CA  INT ,@SH_R INT) RETURNS nvarchar(800) AS BEGIN"
          " DECLARE @sanad_dsc  nvarchar(800);declare @naqd   money;declare @chek   money;"
          " declare @havaleh   money;declare @chek_others   money;declare @nbank  nvarchar(50); "
          " declare @shserial  nvarchar(50);declare @mablagh  money;declare @NSHESAB  nvarchar(100);\t"
          " declare @row_cnt int ;DECLARE @TOZ nvarchar(200); DECLARE @babat  nvarchar(200)"
          " set @sanad_dsc  ='';set @naqd   =0;set @chek   =0;"
          " set @havaleh   =0;set @chek_others   =0;set @nbank  =''; "
          " set @shserial  ='';set @mablagh  =0;set @NSHESAB  ='';\t"
          " set @row_cnt  =0;set @TOZ ='';set @babat =''; "
          " if (@ca=2) begin SET @sanad_dsc='دريافت به شرح('  "
          " SELECT @naqd=jnaqd , @chek=jchek , @havaleh=jhavaleh  , @TOZ=isnull([TO] , ''), @babat=isnull(babat , '') from a_daryaft where  sh_r=@sh_r;"
          " if (@naqd > 0) begin set @sanad_dsc=@sanad_dsc+'وجه نقد '+'*';\tend;"
          " if (@havaleh > 0) begin set  @sanad_dsc=@sanad_dsc+'حواله/فيش بانکي '+'*'; end;\t"
          " if (@chek > 0) begin declare cur cursor for "
          " select  nbank , shserial , mablagh  from a_cdaryafti where sh_r=@sh_r;"
          " open cur SET @row_cnt=0; set @row_cnt=@@rowcount;"
          " SET @nbank  ='';SET @shserial='';SET @mablagh =0;"
          " fetch next from cur into @nbank ,@shserial , @mablagh while (@@FETCH_STATUS = 0)"
          " begin set @sanad_dsc=@sanad_dsc+'چک با شماره سريال '+@shserial+' بانک '+@nbank+' * ';"
          " fetch next from cur into @nbank ,@shserial , @mablagh end close cur deallocate cur  end;"
          " if (substring(@sanad_dsc , len(@sanad_dsc) , 1))  = '*' set @sanad_dsc=substring(@sanad_dsc , 1 , len(@sanad_dsc)-1);"
          " SET @sanad_dsc=@sanad_dsc+' : '+@TOZ+'- بابت '+@babat+')';   end;"
          " if (@ca=3) begin SET @sanad_dsc='پرداخت به شرح (';"
          " SELECT @naqd=jnaqd , @chek=jchek , @havaleh=jhavaleh , @chek_others=JCHASHKHAS  , @TOZ=isnull([TO] , '') from A_PARDAKHT where  sh_r=@sh_r;"
          " if (@naqd > 0) begin set @sanad_dsc=@sanad_dsc+'وجه نقد  '+'*'; end;"
          " if (@havaleh > 0)begin set  @sanad_dsc=@sanad_dsc+'حواله/فيش بانکي  '+'*'; end;"
          " if (@chek > 0) begin declare cur cursor for"
          " select  nbank , shserial , mablagh from A_CPARDAKHTI where sh_r=@sh_r AND ISNULL(IS_ASH , 0)=0;"
          " open cur SET @row_cnt  =0; set @row_cnt=@@rowcount;"
          " SET @nbank  ='';SET @shserial='';SET @mablagh  =0;"
          " fetch next from cur into @nbank ,@shserial , @mablagh while (@@FETCH_STATUS = 0)"
          " begin set @sanad_dsc=@sanad_dsc+'چک با شماره سريال '+@shserial+' بانک '+@nbank+' *';"
          " fetch next from cur into @nbank ,@shserial , @mablagh end close cur deallocate cur  end;"
          " if (@chek_others > 0) begin declare cur cursor for "
          " select  nbank , shserial , mablagh , NSHESAB from A_CPARDAKHTI where sh_r=@sh_r AND ISNULL(IS_ASH , 0)=1;"
          " open cur SET @row_cnt  =0; set @row_cnt=@@rowcount;"
          " SET @nbank='';SET @shserial='';SET @mablagh=0;SET @NSHESAB='';"
          " fetch next from cur into @nbank ,@shserial , @mablagh , @NSHESAB while (@@FETCH_STATUS = 0)"
          " begin set @sanad_dsc=@sanad_dsc+'چک مربوط به '+@NSHESAB+' '+'با شماره سريال '+@shserial+' بانک '+@nbank+' *';"
          " fetch next from cur into @nbank ,@shserial , @mablagh , @NSHESAB end close cur deallocate cur end;\t"
          " if (substring(@sanad_dsc , len(@sanad_dsc) , 1))  = '*' set @sanad_dsc=substring(@sanad_dsc , 1 , len(@sanad_dsc)-1);"
          " SET @sanad_dsc=@sanad_dsc+' : '+@TOZ+')';end;"
          " RETURN  @sanad_dsc ;END;"

# Gregorian to solar date as 'yyyy/mm/dd', by a fixed month offset and the leap rules of the
# two-digit Gregorian year (good for 1901 to 2099). The views and the year close call it.
37. Fn_Miladi2shamsi — no create · no count · no gauges
    · run "IF OBJECT_ID('DBO.Fn_Miladi2shamsi') IS NOT NULL DROP FUNCTION DBO.Fn_Miladi2shamsi"
    · run " create function [dbo].[Fn_Miladi2shamsi] (@InputDate datetime) returns nvarchar(10) as begin \r"
          " Declare @Year Integer, @Month Integer, @Day Integer, @F_Year Integer, @F_Month Integer, @F_Day Integer, @F_Day_Name Varchar(10)\r"
          " , @F_Month_Name Varchar(10), @LastDay Integer, @Plus Integer, @Minus Integer, @Intercalary Integer, @S_Year Varchar(5)\r"
          " , @S_Month Varchar(5), @S_Day Varchar(5), @E_Date Varchar(20), @Ret Varchar(20), @FarsiFormattedDate Varchar(20) \r"
          " Set @Plus = 0; Set @Year = Year(@InputDate); Set @Month = Month(@InputDate); Set @Day = Day(@InputDate); \r"
          " Set @S_Year = Cast(@Year AS VarChar(5)); Set @S_Month = Cast(@Month AS VarChar(5)); Set @S_Day = Cast(@Day AS VarChar(5));\r"
          " IF Len(@S_Month) < 2 Set @S_Month = '0'+@S_Month;\r"
          " IF Len(@S_Day) < 2 Set @S_Day = '0'+@S_Day; \r"
          " Set @E_Date = @S_Year + @S_Month + @S_Day ;\r"
          " Set @F_Day_Name = Case DATEPART(dw, @InputDate) \r"
          " When 1 Then '' When 2 Then '' When 3 Then '' When 4 Then '' When 5 Then '' When 6 Then '' When 7 Then '' End \r"
          " IF ((@Month = 1) or (@Month = 5) or (@Month = 6)) Set @Plus = 10 ;\r"
          " IF ((@Month = 2) or (@Month = 4)) Set @Plus = 11 ;\r"
          " IF ((@Month = 3) or (@Month = 7) or (@Month = 8) or (@Month = 9) or (@Month = 11) or (@Month = 12)) Set @Plus = 9 ;\r"
          " IF (@Month = 10) Set @Plus = 8 ;Set @Year = @Year % 100;Set @Intercalary = @Year ;\r"
          " IF (@Intercalary % 4 = 0)\r"
          " IF (@Month > 2) Set @Plus = @Plus + 1;\r"
          " IF ((@Intercalary - 1) % 4 = 0) begin Set @LastDay = 30;\r"
          " IF (@Month <= 3) Set @Plus = @Plus + 1 end Else Set @LastDay = 29;\r"
          " Set @F_Year = Year(@InputDate) - 1922;Set @F_Month = @Month + 9;\r"
          " IF (@F_Month > 12)begin Set @F_Month = @F_Month - 12;Set @F_Year = @F_Year + 1;end\r"
          " Set @F_Day = @Day + @Plus;\r"
          " IF (@F_Month <= 6) Set @Minus = 31;Else IF ((@F_Month > 6) and (@F_Month<12)) Set @Minus = 30;Else Set @Minus = @LastDay;\r"
          " IF (@F_Day > @Minus) begin Set @F_Day = @F_Day - @Minus;Set @F_Month = @F_Month + 1;end\r"
          " IF (@F_Month > 12)begin Set @F_Month = @F_Month - 12;Set @F_Year = @F_Year + 1 ;end;\r"
          " Set @Ret = Cast(1300 + @F_Year As Varchar(4));\r"
          " Set @FarsiFormattedDate =@Ret; IF @F_Month >= 10\r"
          " begin Set @Ret = @Ret + Cast(@F_Month As Varchar(4));Set @FarsiFormattedDate =@FarsiFormattedDate+'/'+Cast(@F_Month As Varchar(4));end\r"
          " Else begin Set @FarsiFormattedDate =@FarsiFormattedDate+'/0'+ Cast(@F_Month As Varchar(4));Set @Ret = @Ret +'0'+ Cast(@F_Month As Varchar(4));end \r"
          " Set @F_Month_Name = Case @F_Month\r"
          " When 1 Then '' When 2 Then '' When 3 Then '' When 4 Then '' When 5 Then ''  When 6 Then '' When 7 Then '' When 8 Then '' When 9 Then '' When 10 Then '' When 11 Then '' When 12 Then '' End\r"
          " IF @F_Day >= 10 begin set @FarsiFormattedDate=@FarsiFormattedDate+'/'+Cast(@F_Day As Varchar(4));Set @Ret = @Ret + Cast(@F_Day As Varchar(4));end\r"
          " Else begin Set @Ret = @Ret + '0'+ Cast(@F_Day As Varchar(4));set @FarsiFormattedDate=@FarsiFormattedDate+'/0'+ Cast(@F_Day As Varchar(4));end \r"
          " return isnull(@FarsiFormattedDate,'') end\r"

# Days between two solar date texts, negative when the first is the later one.
43. Fn_Daydiff — no create · no count · no gauges
    · run "IF OBJECT_ID('DBO.Fn_DayDiff') IS NOT NULL DROP FUNCTION DBO.Fn_DayDiff "
    · run " CREATE FUNCTION [dbo].[Fn_Daydiff](@dateLess1 NCHAR(10),@dateUp2 NCHAR(10)) RETURNS INT AS BEGIN\r"
          " DECLARE @daydiff INT;DECLARE @diff INT;SET @daydiff = 0;SET @diff = 0;\r"
          " DECLARE @ddate1 INT;DECLARE @mdate1 INT;DECLARE @ydate1 INT;DECLARE @ddate2 INT;DECLARE @mdate2 INT;DECLARE @ydate2 INT;DECLARE @ddate3 INT;\r"
          " DECLARE @mdate3 INT;DECLARE @ydate3 INT;DECLARE @i INT;DECLARE @j INT;DECLARE @s BIT;DECLARE @Detect INT;SET @Detect = 1;\r"
          " SET @ddate1=SUBSTRING(@dateLess1,9,2);SET @mdate1=SUBSTRING(@dateLess1,6,2);SET @ydate1=SUBSTRING(@dateLess1,1,4);\r"
          " SET @ddate2=SUBSTRING(@dateUp2,9,2);SET @mdate2=SUBSTRING(@dateUp2,6,2);SET @ydate2=SUBSTRING(@dateUp2,1,4);\r"
          " SET @i = @ddate1 + (@mdate1 * 31)+ (@ydate1 * 365);SET @j = @ddate2 + (@mdate2 * 31)+ (@ydate2 * 365);\r"
          " IF (@i>@j) BEGIN SET @ddate3 = @ddate1;SET @mdate3 = @mdate1;\r"
          " SET @ydate3 = @ydate1;SET @ddate1 = @ddate2;SET @mdate1 = @mdate2;SET @ydate1 = @ydate2;\r"
          " SET @ddate2 = @ddate3;SET @mdate2 = @mdate3;SET @ydate2 = @ydate3;SET @Detect = -1;END\r"
          " IF(@ydate1=@ydate2)BEGIN SET @i=@mdate1;WHILE(@i<@mdate2)BEGIN\r"
          " IF(@i<=6)SET @daydiff=@daydiff+31;IF(@i>6 AND @i<12)SET @daydiff=@daydiff+30;IF(@i=12)SET @daydiff=@daydiff+29;SET @i=@i+1;\r"
          " END\tSET @daydiff=@daydiff+(@ddate2-@ddate1);END\r"
          " IF(@ydate1<>@ydate2)BEGIN SET @j=@ydate1;\r"
          " WHILE(@j<@ydate2)BEGIN SET @daydiff=@daydiff+365;IF(@mdate2<@mdate1)BEGIN\r"
          " DECLARE @temp INT; SET @s=1;SET @temp=@ddate1;SET @ddate1=@ddate2;SET @ddate2=@temp;\r"
          " SET @temp=@mdate1;SET @mdate1=@mdate2;SET @mdate2=@temp;END SET @j=@j+1;END\r"
          " SET @j=@ydate1;WHILE(@j<=@ydate2) BEGIN  -- اضافه کردن سال کبيسه \r"
          " IF(@j%33=1 OR @j%33=5 OR @j%33=9 OR @j%33=13 OR @j%33=17 OR @j%33=22 OR @j%33=26 OR @j%33=30) SET @daydiff=@daydiff+1;SET @j=@j+1;END\r"
          " SET @i=@mdate1;WHILE(@i<@mdate2)BEGIN IF(@i<=6) SET @diff=@diff+31;\t\r"
          " IF(@i>6 AND @i<12) SET @diff=@diff+30;IF(@i=12) SET @diff=@diff+29;\tSET @i=@i+1;END\t\r"
          " IF(@s=1)SET @daydiff = @daydiff - @diff-((@ddate2-@ddate1));ELSE SET @daydiff = @daydiff + @diff+((@ddate2-@ddate1));END\r"
          " SET @daydiff = @daydiff * @Detect;\r"
          " RETURN @daydiff END\r"

# The value of a policy's advantage: computed from its formula, or read from its ledger line.
56. FN_Advantage_Cost — no create · no count · no gauges
    · run "IF OBJECT_ID('DBO.FN_Advantage_Cost') IS NOT NULL DROP FUNCTION DBO.FN_Advantage_Cost "
    · run " CREATE FUNCTION [dbo].[FN_Advantage_Cost](@SH_B NVARCHAR(50) , @IS_Moaref bit) RETURNS MONEY AS BEGIN\r"
          " declare @Curr money;\r"
          " SELECT @curr=(CASE WHEN ISNULL(ID_GMTH,0)<=0 THEN --محاسبه مي شود\r"
          " ((case when substring(Amount_Type ,1 , 4)='درصد' then\r"
          " ((Amount/100)* (case when Calc_Base like '%نها%' then (select JMBIMEH from sudur where sh_b=@sh_b)\r"
          " when Calc_Base like '%خال%' then (select JMBIMEH-JMMaliyat-JJarimeh from sudur where sh_b=@sh_b)\r"
          " end))else Amount end))\r"
          " ELSE (SELECT BES FROM A_GMTHESAB WHERE ID=ID_GMTH) END) \r"
          " FROM T_Advantages WHERE SH_B=@SH_B and IS_Moaref=@IS_Moaref;\r"
          " return @curr; END;\r"

# Deleting policies removes their credit-line history rows, however many policies the
# statement deletes.
61. TRG_AF_SUDUR_DEL — no create · no count · gauge2 max 10
    · run "IF OBJECT_ID('TRG_AF_SUDUR_DEL') IS NOT NULL DROP TRIGGER TRG_AF_SUDUR_DEL "
    · run "CREATE TRIGGER TRG_AF_SUDUR_DEL ON SUDUR  AFTER DELETE  AS BEGIN \r"
          "DELETE FROM T_Credit_Cash_History WHERE SH_B IN (SELECT SH_B FROM deleted ) END;\r"
    · gauge2 +10

# Inserting credit policies (IS_Credit_Pay 1) records each of them against the credit line of
# its company, however many policies the statement inserts.
62. TRG_AF_SUDUR_INS — no create · no count · gauge2 max 10
    · run "IF OBJECT_ID('TRG_AF_SUDUR_INS') IS NOT NULL DROP TRIGGER TRG_AF_SUDUR_INS "
    · run "CREATE TRIGGER TRG_AF_SUDUR_INS ON SUDUR  AFTER INSERT  AS BEGIN \r"
          "IF EXISTS (SELECT 1 FROM inserted WHERE IS_Credit_Pay=1) BEGIN \r"
          "INSERT INTO T_Credit_Cash_History(SH_B,Cash_CD,Credit_Roof,Credit_Length,Close_ID) \r"
          "SELECT  I.SH_B ,C.Cash_CD,C.Credit_Roof ,C.Credit_Length ,NULL FROM inserted I \r"
          "INNER JOIN T_Credit_Cash C ON C.INS_COM_CD=I.INS_COM_CD WHERE I.IS_Credit_Pay=1; END; END;\r"
    · gauge2 +10

# Balance of a policy still to be received: premium less the settlement documents.
63. FN_Sudur_Reminder — no create · no count · gauge2 max 10
    · run "IF OBJECT_ID('FN_Sudur_Reminder') IS NOT NULL DROP FUNCTION FN_Sudur_Reminder "
    · run "create function dbo.FN_Sudur_Reminder (@sh_b nvarchar(50)) returns money as begin \r"
          "declare @Reminder money; set @Reminder=-1;\r"
          "select @Reminder=sum(case when ca=10 then jmbimeh else 0 end )- sum(case when ca=10 then 0 else sanad_amount end) from V_Settlement_Sts where sh_b=@sh_b;\r"
          "return @Reminder;end; \r"
    · gauge2 +10

# Balance of a policy still to be paid out: premium less the commission documents.
65. FN_Sudur_Reminder_Out — no create · no count · gauge2 max 10
    · run "IF OBJECT_ID('FN_Sudur_Reminder_Out') IS NOT NULL DROP FUNCTION FN_Sudur_Reminder_Out "
    · run "create function dbo.FN_Sudur_Reminder_Out (@sh_b nvarchar(50)) returns money as begin \r"
          "declare @Reminder money; set @Reminder=-1;\r"
          "select @Reminder=sum(case when ca=10 then jmbimeh else 0 end )- sum(case when ca=10 then 0 else sanad_amount end) from V_Commission_Dt where sh_b=@sh_b;\r"
          "return @Reminder;end; \r"
    · gauge2 +10
)cat";

}  // namespace updater::catalogue::lists
