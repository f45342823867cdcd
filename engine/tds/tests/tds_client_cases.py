"""What the client tests of sqlserverd share: each engine type as a literal and the Python value a
client library returns for it (pyodbc's; pymssql_test.py names where pymssql differs)."""
import datetime
import decimal

D = decimal.Decimal

# (type, literal, the value Python receives)
TYPES = [
    ("bit", "1", True),
    ("tinyint", "255", 255),
    ("smallint", "-32768", -32768),
    ("int", "-2147483648", -2147483648),
    ("bigint", "9223372036854775807", 9223372036854775807),
    ("decimal(10,3)", "-12.345", D("-12.345")),
    ("numeric(38,2)", "123456789012345678901234567890123456.78",
     D("123456789012345678901234567890123456.78")),
    ("decimal(5,0)", "0", D("0")),
    ("money", "-922337203685477.5808", D("-922337203685477.5808")),
    ("smallmoney", "12.5", D("12.5000")),
    ("float", "1.5e300", 1.5e300),
    ("real", "2.25", 2.25),
    ("datetime", "'2024-02-29 23:59:59.997'", datetime.datetime(2024, 2, 29, 23, 59, 59, 997000)),
    ("datetime", "'1899-12-31 06:00'", datetime.datetime(1899, 12, 31, 6, 0)),
    ("smalldatetime", "'2079-06-06 23:59'", datetime.datetime(2079, 6, 6, 23, 59)),
    ("char(5)", "'ab'", "ab   "),
    ("varchar(20)", "'caf\u00e9'", "caf\u00e9"),
    ("varchar(max)", "CAST(REPLICATE('x', 8000) AS varchar(max)) + REPLICATE('y', 1000)",
     "x" * 8000 + "y" * 1000),
    ("nchar(3)", "N'\u06a9'", "\u06a9  "),
    ("nvarchar(40)", "N'\u0634\u0631\u06a9\u062a \u067e\u0627\u0631\u0633'",
     "\u0634\u0631\u06a9\u062a \u067e\u0627\u0631\u0633"),
    ("nvarchar(max)",
     "CAST(REPLICATE(N'\u067e', 4000) AS nvarchar(max)) + REPLICATE(N'\u06a9', 1000)",
     "\u067e" * 4000 + "\u06a9" * 1000),
    ("text", "'long text'", "long text"),
    ("ntext", "N'\u06af\u0644'", "\u06af\u0644"),
    ("binary(4)", "0x0102", b"\x01\x02\x00\x00"),
    ("varbinary(10)", "0xFF00", b"\xff\x00"),
    ("varbinary(max)", "0xABCDEF", b"\xab\xcd\xef"),
    ("image", "0x0A0B", b"\x0a\x0b"),
    ("uniqueidentifier", "'6F9619FF-8B86-D011-B42D-00C04FC964FF'",
     "6F9619FF-8B86-D011-B42D-00C04FC964FF"),
]
