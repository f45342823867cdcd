// Policy-agency product: the entries of its functions and triggers, in the catalogue
// notation (updater/catalogue/README.md); they join the table steps of agency.cpp by number.
// Each step drops its object when present and creates it anew from its full text, pieces ended
// by a single carriage return (Dosya_Arashtir's pieces join with nothing between them).
#include "updater/catalogue/lists/lists.h"

namespace updater::catalogue::lists {

const std::string_view kAgencyRoutines = R"cat(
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
)cat";

}  // namespace updater::catalogue::lists
