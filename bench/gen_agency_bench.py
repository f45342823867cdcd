#!/usr/bin/env python3
"""Writes an older-version policy-agency database as a script for the engine shell: the tables
as an older program left them (some tables missing, some newer columns missing, no primary keys)
and N policies with their receipts, payments, cheques, instalment plans and ledger lines.

  gen_agency_bench.py [--policies N] [--out FILE]

N defaults to 100000; the script goes to standard output unless --out names a file. The same
script with --policies 12 wrote fixtures/agency/older.sql. Load it into an empty database:

  sqlshell --data-root DIR -Q "CREATE DATABASE Agency"
  sqlshell --data-root DIR -d Agency -i FILE

Every policy follows one of six patterns, in turn (policy i takes pattern i % 6):
  0  paid in cash; the agency pays the insurer in cash
  1  cash and one collected cheque; the agency pays the insurer with its own cheque, cleared
  2  receivable instalment plan of four: the first settled, one cheque still open, one bounced
  3  life policy with a monthly plan of twelve: the first settled; no receipt
  4  bank transfer and a cheque passed on to a third party; the insurer is paid with a customer's
     cheque passed on
  5  cash and a cheque returned to its drawer; not yet paid to the insurer
so that per policy at most one instalment of its current plans is settled and per receipt at
most one cheque is collected (the policy views read both through scalar subqueries). Receipt and
payment numbers, ledger line ids and instalment plan numbers are unique; every document refers to
rows that exist. The rows are the same on every run (no randomness).
"""
import argparse
import sys

SCHEMA = """\
-- Instalment plans (no COM_CD, COM_DSC, IS_DOUBLE, PER_YEAR, PER_karmozd, JKDARYAFTI,
-- JKPARDAKHTI yet).
CREATE TABLE A_AQSAT (
  SH_A integer, SH_B nvarchar(50), CTH integer, NTH nvarchar(100), CG integer, NG nvarchar(100),
  TA nvarchar(10), TA_FIRST nvarchar(10), TA_LAST nvarchar(10), QEST_NUM integer,
  QEST_COUNTER integer, JMAB_AQSAT money, JMAN_AQSAT money, AVE_MQEST money, CK integer,
  NK nvarchar(50), JMBIMEH money, IS_ADOREH bit, TOZIH nvarchar(100), NOE_AQSAT nvarchar(50),
  DISTANCE nvarchar(50)
);
-- Single instalments (no IS_Canceled, PAYMENT_ID, SH_R2, ID_BH_DOUBLE, ID_BD_DOUBLE, SH_T,
-- SH_RPursant, Year).
CREATE TABLE A_Sharh_Aqsat (
  SH_A integer, SH_R integer, SH_RP integer, TA_QEST nvarchar(10), MAB_QEST money,
  VAZ nvarchar(100), SELECTED bit, MAN_QEST money
);
-- Received cheques (no IS_SANDUQ, CTH_M, NTH_M, TA_ADOREH, BABAT_ADOREH, SHO_SANAD, CG,
-- SHH_VAGOZARI, NBank_VAGOZARI).
CREATE TABLE A_CDARYAFTI (
  SHSERIAL nvarchar(50), SH_R integer, SH_RM integer, SH_RB integer, SH_RMB integer,
  SHHESAB nvarchar(50), NSHESAB nvarchar(50), NBANK nvarchar(50), NSHOBEH nvarchar(50),
  MABLAGH money, TASARRESID nvarchar(10), CA integer, NA nvarchar(50), VAZ nvarchar(50),
  CTH integer, NTH nvarchar(50), ADOREH bit
);
-- Paid cheques (no SH_RM2, CG, TA_ADOREH, BABAT_ADOREH, SHO_SANAD).
CREATE TABLE A_CPARDAKHTI (
  SHSERIAL nvarchar(50), SH_R integer, SHHESAB nvarchar(50), NSHESAB nvarchar(50),
  NBANK nvarchar(50), NSHOBEH nvarchar(50), MABLAGH money, TASARRESID nvarchar(10), CA integer,
  NA nvarchar(50), VAZ nvarchar(50), IS_ASH bit, SH_RM integer, CTH integer, NTH nvarchar(50),
  ADOREH bit
);
-- Receipts (no ARTIRIM, [ADD], AKH_TA, SHO_SANAD, Babat_SH_B, Babat_SH_ID_Elhaq).
CREATE TABLE A_DARYAFT (
  SH_R integer, TA nvarchar(10), SA nvarchar(10), BABAT nvarchar(100), CG integer, CTH integer,
  NTH nvarchar(50), JNAQD money, JCHEK money, JHAVALEH money, INDIRIM money, JKOL money,
  [TO] nvarchar(50), CK integer, NK nvarchar(100)
);
-- Payments, with the amount columns no step adds (no Babat_SH_B, Babat_SH_ID_Elhaq).
CREATE TABLE A_PARDAKHT (
  SH_R integer, TA nvarchar(10), SA nvarchar(10), CTH integer, NTH nvarchar(50), JNAQD money,
  JCHEK money, JHAVALEH money, JCHASHKHAS money, JKOL money, [TO] nvarchar(50),
  BABAT nvarchar(100), CK integer, NK nvarchar(100)
);
-- Account ledger lines (SA still nvarchar(10); no CB, NB, MAB_B, PER_BAZARYAB, per_daftar,
-- RECOG, AKH_TA_P, KARMOZ_DAY, SH_SANAD, BED2, BES2, TRANSACTION_SORT).
CREATE TABLE A_GMTHESAB (
  ID integer, CG integer, CA integer, NA nvarchar(100), SH_B nvarchar(50), CTH integer,
  NTH nvarchar(50), TA nvarchar(50), SA nvarchar(10), BED money, BES money, SH_R integer,
  CK integer, NK nvarchar(50), SHARH nvarchar(50)
);
-- Bank account ledger (NA still nvarchar(50); no SH_Fish, SA, Sort_ID; no key yet).
CREATE TABLE A_GHAVALEH (
  SH_R integer, CA integer, NA nvarchar(50), TA nvarchar(50), SH_HESAB nvarchar(50),
  NBANK nvarchar(50), MAB_SANAD money, ID integer
);
-- Cash-box ledger (no CG, SH_Fish, SA, Sort_ID; no key yet).
CREATE TABLE A_GMSANDUQ (
  SH_R integer, CA integer, NA nvarchar(100), CTH integer, NTH nvarchar(50), TA nvarchar(50),
  CS integer, NS nvarchar(50), BED money, BES money
);
-- Transfers between two accounts (no SHARH2, CG_BED, CG_BES, SH_ID_BED, SH_ID_BES, CK, NK).
CREATE TABLE A_EHBTH (
  ID integer, TA nvarchar(50), MAB money, SHARH nvarchar(150), CTH_BED integer,
  NTH_BED nvarchar(50), CTH_BES integer, NTH_BES nvarchar(50)
);
-- Transfers between bank and cash (BABAT still nvarchar(100); no kind, SHO_SANAD).
CREATE TABLE A_ENTEQAL (
  ID integer, HP nvarchar(10), HD nvarchar(10), NHP nvarchar(50), NHD nvarchar(50),
  SH_RP integer, SH_RD integer, TA nvarchar(50), SA nvarchar(50), MABLAGH money,
  BABAT nvarchar(100), CK integer, NK nvarchar(100)
);
-- Cancellations and endorsements; older rows have no line number SH_ID yet.
CREATE TABLE A_FASQ (
  SH_B nvarchar(50), SH_SANAD integer, CTH integer, NTH nvarchar(50), CB integer,
  NB nvarchar(50), CA integer, NA nvarchar(50), TA nvarchar(50), MAB_PAYE money, MALIYAT money,
  JMAB money, SHARH nvarchar(50), CK integer, NK nvarchar(50), SH_ID integer
);
-- Expense documents (no SHRP, JCHS, JCHASH, JHAV, JMABP, SHO_SANAD, CGTH, IS_BEDEHI).
CREATE TABLE A_BHAZINEH (
  SHB integer, TA nvarchar(10), SA nvarchar(10), CH integer, NH nvarchar(50), CGH integer,
  NG nvarchar(50), [TO] nvarchar(100), MAB money, JNAQD money, CK integer, NK nvarchar(100),
  CTH integer, NTH nvarchar(50)
);
-- Issued policies, with every column the product keeps that no upgrade step adds (no
-- INS_COM_CD, INS_COM_DSC, ID_EHBTH_NORMAL, ID_EHBTH_ONLINE, LEN_OMR, IS_Credit_Pay and the
-- other newer columns yet). SH_B may still be null here: the upgrade hardens it.
CREATE TABLE sudur (
  SH_B nvarchar(50), TA_SUDUR nvarchar(10), CB integer, NB nvarchar(50), CTH integer,
  NTH nvarchar(100), Pursant_Codu integer, PURSANT_AD nvarchar(50), PURSANT_PERCENT float,
  BASHLANISH nvarchar(10), QURTULUSH nvarchar(10), per_karmozd float, SH_R integer,
  PER_MALIYAT float, PER_AVAREZ float, per_kasr_karmozd float, SH_RP integer, JMMaliyat money,
  SH_A integer, SH_AP integer, JMBIMEH money, MAB_KARMOZD money, JJarimeh money,
  IS_SALES bit, IS_LIFE bit, IS_SUDUR bit, SALES money, toz nvarchar(200)
);
-- Policy kinds (per_karmozd still a decimal; no per_haz_sudur).
CREATE TABLE P_TBIMEH (CB nvarchar(50), NB nvarchar(50), per_karmozd decimal(5, 2));
-- Account holders, with the columns no step adds (MOB, MA, MN, ng, pursant_yuzda still a text,
-- [TO] still nvarchar(50)); no CG-independent extras (jensiat, Secondry_grp, Location, ...).
CREATE TABLE P_TTHESAB (
  CTH integer, NTH nvarchar(150), CG integer, NG nvarchar(50), ADR nvarchar(100),
  TEL nvarchar(50), MOB nvarchar(50), BED money, BES money, MA money, MN money,
  pursant_yuzda nvarchar(10), [TO] nvarchar(50)
);
CREATE TABLE company (
  on1 nvarchar(50), on2 nvarchar(50), nmodir nvarchar(50), tel1 nvarchar(50), tel2 nvarchar(50),
  [add] nvarchar(100), per_maliyat float, per_avarez float, karmozd_day integer
);
CREATE TABLE P_TSanduq (CASH_CD integer, CASH_DSC nvarchar(50), MOJUDI money);
CREATE TABLE P_THESAB_BANKI (
  ID integer, SHHesab nvarchar(50), NBANK nvarchar(50), NSHOBEH nvarchar(50),
  Mojudi_Avaliye money
);
CREATE TABLE P_TASK (
  ID integer, SHARH nvarchar(100), BASHLANISH nvarchar(20), QURTULUSH nvarchar(20),
  STS nvarchar(20), CK integer, NK nvarchar(100)
);
-- Commission percentages per kind and year, before the company column.
CREATE TABLE P_TBimeh_Wage_DT (CB integer, Wage_Year nvarchar(50), Wage_Percent float);
-- User-defined policy fields (no Field_Sts, CK, NK, Ta, Sa).
CREATE TABLE P_TField (
  Field_ID integer, CB integer, Field_Title nvarchar(150), Field_Type nvarchar(50)
);
CREATE TABLE P_SMS_TEXT (TEXT nvarchar(255), TEXT_TYPE nvarchar(100));
-- Received messages, with the shorter text of the older version.
CREATE TABLE T_SMS_Inbox (
  ID integer, FROM_NUM nvarchar(20), TO_NUM nvarchar(20), SMS_TEXT nvarchar(160),
  Receive_DT nvarchar(20)
);
-- The document types of the older version; the upgrade rebuilds the table.
CREATE TABLE P_Sanad_Type (Sanad_CD integer, Sanad_DSC nvarchar(150));
"""

KINDS = [  # CB, NB, commission percent, term in months
    (10, "بدنه اتومبيل", 8.0, 12),
    (20, "شخص ثالث", 5.0, 12),
    (30, "آتش سوزي", 15.0, 12),
    (40, "باربري", 10.0, 3),
    (50, "عمر و سرمايه گذاري", 20.0, 120),
]
FIRST = ["علي", "مهدي", "زهرا", "فاطمه", "حسين", "رضا", "مريم", "محمد", "سارا", "کاوه", "ليلا",
         "امير", "نرگس", "يوسف", "پريسا", "جواد"]
LAST = ["رضايي", "کريمي", "احمدي", "موسوي", "نيکنام", "کاظمي", "يزداني", "حسيني", "قاسمي",
        "جعفري", "صادقي", "نوري", "کرماني", "شيرازي", "تبريزي", "اکبري"]
CITIES = ["تهران، خيابان وليعصر", "کرج، گوهردشت", "اصفهان، خيابان چهارباغ", "شيراز، بلوار زند",
          "تبريز، خيابان امام", "مشهد، بلوار وکيل آباد", "رشت، ميدان شهرداري"]
BANKS = [("ملت", "مرکزي"), ("ملي", "بازار"), ("صادرات", "ونک"), ("تجارت", "آزادي"),
         ("سپه", "انقلاب"), ("پاسارگاد", "ميرداماد")]
MARKETERS = [(3001, "ناصر بازارياب"), (3002, "سعيد توکلي"), (3003, "مينا فرهادي")]
INSURER = (4001, "شرکت بيمه البرز")
CASH_ACCOUNT = (1001, "صندوق مرکزي")
BANK_ACCOUNT = (1002, "بانک ملت حساب جاري")
AGENCY_ACCOUNT = "0105-2234-7788"
CLERKS = [(1, "مديري سيستم"), (2, "مريم حسابدار")]


def q(v):
    """A value as a literal: NULL, a number, or N'text'."""
    if v is None:
        return "NULL"
    if isinstance(v, bool):
        return "1" if v else "0"
    if isinstance(v, (int, float)):
        return str(v)
    return "N'" + str(v).replace("'", "''") + "'"


def solar(year, month, day):
    return "%04d/%02d/%02d" % (year, month, day)


def add_months(date, months):
    y, m, d = (int(p) for p in date.split("/"))
    m += months
    y += (m - 1) // 12
    m = (m - 1) % 12 + 1
    return solar(y, m, min(d, 29 if m == 12 else 30 if m > 6 else 31))


class Rows:
    """Rows per table, written as INSERTs of at most `chunk` rows, a GO after each."""

    def __init__(self):
        self.tables = {}
        self.order = []

    def add(self, table, *values):
        if table not in self.tables:
            self.tables[table] = []
            self.order.append(table)
        self.tables[table].append(values)

    def write(self, out, chunk=200):
        for table in self.order:
            rows = self.tables[table]
            for i in range(0, len(rows), chunk):
                out.write("INSERT INTO %s VALUES\n" % table)
                out.write(",\n".join("  (" + ", ".join(q(v) for v in r) + ")"
                                     for r in rows[i:i + chunk]))
                out.write(";\nGO\n")


def generate(n, out):
    rows = Rows()
    customers = max(8, n // 2)
    # Account holders: the cash box and the bank (group 1), customers (2), marketers (3), the
    # insurer (4).
    rows.add("P_TTHESAB", CASH_ACCOUNT[0], CASH_ACCOUNT[1], 1, "صندوق و بانک", None, None, None,
             0, 0, 0, 0, None, None)
    rows.add("P_TTHESAB", BANK_ACCOUNT[0], BANK_ACCOUNT[1], 1, "صندوق و بانک", None, None, None,
             0, 0, 0, 0, None, None)
    names = {}
    for c in range(customers):
        cth = 2001 + c
        name = FIRST[c % len(FIRST)] + " " + LAST[(c * 7 + c // len(FIRST)) % len(LAST)]
        names[cth] = name
        # Some numbers lost their leading 0 in the older program.
        mob = ("0" if c % 3 else "") + "91%08d" % (2345678 + c * 37 % 10000000)
        rows.add("P_TTHESAB", cth, name, 2, "بيمه گذاران", CITIES[c % len(CITIES)],
                 "0%d-%08d" % (21 + c % 60, 88000000 + c), mob, 0, 0, 0, 0, None, None)
    for cth, name in MARKETERS:
        rows.add("P_TTHESAB", cth, name, 3, "بازاريابان", CITIES[0], None, "0912%07d" % cth,
                 0, 0, 0, 0, "10", "بازارياب")
    rows.add("P_TTHESAB", INSURER[0], INSURER[1], 4, "شرکتهاي بيمه", "تهران، خيابان سهروردي",
             "021-88456789", None, 0, 0, 0, 0, None, "شرکت بيمه")

    receipt = payment = ledger = plan = bank_line = cheque = 0

    def line(cth, ca, na, sh_b, ta, bed, bes, sh_r, sharh):
        nonlocal ledger
        ledger += 1
        cg = 2 if cth in names else 4 if cth == INSURER[0] else 1
        nth = names.get(cth) or (INSURER[1] if cth == INSURER[0] else CASH_ACCOUNT[1])
        rows.add("A_GMTHESAB", ledger, cg, ca, na, sh_b, cth, nth, ta, "10:%02d" % (ledger % 60),
                 bed, bes, sh_r, 2, CLERKS[1][1], sharh)
        return ledger

    def serial():
        nonlocal cheque
        cheque += 1
        return "%06d" % (350000 + cheque * 13)

    for i in range(1, n + 1):
        pattern = i % 6
        cb, nb, per_karmozd, months = KINDS[4] if pattern == 3 else KINDS[(i // 6 + i) % 4]
        cth = 2001 + (i * 5) % customers
        nth = names[cth]
        year = 1401 + i * 4 // max(n, 1)  # issued from 1401 to 1404
        ta = solar(year, 1 + i % 12, 1 + i % 28)
        end = add_months(ta, months)
        sh_b = "%d/%d/%d" % (year, cb, 100000 + i)
        premium = (2 + i % 9) * 1000000 + (i % 4) * 250000
        tax = premium * 9 // 100
        karmozd = int(premium * per_karmozd / 100)
        marketer = MARKETERS[i % 3] if i % 4 else (0, None)
        percent = 10.0 if marketer[0] else 0.0
        sh_r = sh_rp = sh_a = None
        toz = {10: "پلاک 22 ايران 345 ب 67", 20: None, 30: "منزل مسکوني",
               40: "محموله کالاي صادراتي", 50: "ده ساله با پوشش فوت"}[cb]
        line(cth, 1, "سند صدور بيمه نامه", sh_b, ta, premium, 0, None, "صدور بيمه نامه " + sh_b)
        line(INSURER[0], 1, "سند صدور بيمه نامه", sh_b, ta, 0, premium - karmozd, None,
             "سهم شرکت بيمه " + sh_b)

        def receive(naqd, chek, havaleh, babat):
            nonlocal receipt, bank_line
            receipt += 1
            rows.add("A_DARYAFT", receipt, ta, "11:%02d" % (receipt % 60), babat, 2, cth, nth,
                     naqd, chek, havaleh, 0, naqd + chek + havaleh, "بيمه نامه " + sh_b,
                     CLERKS[1][0], CLERKS[1][1])
            line(cth, 2, "سند دريافت", sh_b, ta, 0, naqd + chek + havaleh, receipt,
                 "دريافت طي رسيد " + str(receipt))
            if naqd:
                rows.add("A_GMSANDUQ", receipt, 2, "سند دريافت", cth, nth, ta, CASH_ACCOUNT[0],
                         CASH_ACCOUNT[1], naqd, 0)
            if havaleh:
                bank_line += 1
                rows.add("A_GHAVALEH", receipt, 2, "سند دريافت", ta, AGENCY_ACCOUNT, "ملت",
                         havaleh, bank_line)
            return receipt

        def received_cheque(sh, amount, due, vaz, bank):
            sh_rb = sh_rmb = None
            if vaz in ("برگشت خورده", "عودت يافته"):
                # The ledger line of the return; the older version wrote it as a receipt line.
                sh_rmb = line(cth, 2, "سند دريافت", sh_b, due, amount, 0, sh,
                              "چک " + vaz + " " + bank[0])
                if vaz == "برگشت خورده":
                    sh_rb = sh_rmb
            rows.add("A_CDARYAFTI", serial(), sh, None, sh_rb, sh_rmb, "%04d-%06d" % (i % 9000, i),
                     nth, bank[0], bank[1], amount, due, 2, "سند دريافت", vaz, cth, nth, 0)

        def pay(naqd, chek, chashkhas):
            nonlocal payment
            payment += 1
            rows.add("A_PARDAKHT", payment, ta, "12:%02d" % (payment % 60), INSURER[0],
                     INSURER[1], naqd, chek, 0, chashkhas, naqd + chek + chashkhas,
                     "سهم شرکت بيمه", "بابت بيمه نامه " + sh_b, CLERKS[1][0], CLERKS[1][1])
            line(INSURER[0], 3, "سند پرداخت", sh_b, ta, naqd + chek + chashkhas, 0, payment,
                 "پرداخت طي رسيد " + str(payment))
            if naqd:
                rows.add("A_GMSANDUQ", payment, 3, "سند پرداخت", INSURER[0], INSURER[1], ta,
                         CASH_ACCOUNT[0], CASH_ACCOUNT[1], 0, naqd)
            return payment

        def paid_cheque(sh, amount, due, vaz, is_ash, bank):
            rows.add("A_CPARDAKHTI", serial(), sh, AGENCY_ACCOUNT if not is_ash else None,
                     nth if is_ash else "آژانس", bank[0], bank[1], amount, due, 3, "سند پرداخت",
                     vaz, is_ash, None, INSURER[0], INSURER[1], 0)

        def instalments(noe, count, distance, first_settled_ledger):
            nonlocal plan
            plan += 1
            each = premium // count
            rows.add("A_AQSAT", plan, sh_b, cth, nth, 2, "بيمه گذاران", ta, add_months(ta, 1),
                     add_months(ta, count * (1 if distance == "ماهانه" else 3)), count, 1,
                     each * count, each * (count - 1), each, CLERKS[1][0], CLERKS[1][1],
                     premium, 0, "اقساط بيمه نامه " + sh_b, noe, distance)
            step = 1 if distance == "ماهانه" else 3
            for k in range(count):
                due = add_months(ta, 1 + k * step)
                settled = k == 0
                vaz = "تسويه شده" if settled else ("جاري" if k % 2 else "معوق")
                rows.add("A_Sharh_Aqsat", plan, first_settled_ledger if settled else None, None,
                         due, each, vaz, 0, 0 if settled else each)
            return plan

        if pattern == 0:
            sh_r = receive(premium, 0, 0, "نقد")
            sh_rp = pay(premium - karmozd, 0, 0)
        elif pattern == 1:
            sh_r = receive(premium // 2, premium - premium // 2, 0, "نقد و چک")
            received_cheque(sh_r, premium - premium // 2, add_months(ta, 1), "وصول شده",
                            BANKS[i % 6])
            sh_rp = pay(0, premium - karmozd, 0)
            paid_cheque(sh_rp, premium - karmozd, add_months(ta, 1), "پاس شده", 0, BANKS[0])
        elif pattern == 2:
            first = premium // 4
            sh_r = receive(0, 2 * first, 0, "چک")
            received_cheque(sh_r, first, add_months(ta, 2), "وصول نشده", BANKS[(i + 1) % 6])
            received_cheque(sh_r, first, add_months(ta, 3), "برگشت خورده", BANKS[(i + 2) % 6])
            settled = line(cth, 2, "سند دريافت", sh_b, add_months(ta, 1), 0, first, None,
                           "تسويه قسط اول")
            sh_a = instalments("اقساط دريافتني", 4, "سه ماهه", settled)
        elif pattern == 3:
            settled = line(cth, 2, "سند دريافت", sh_b, add_months(ta, 1), premium // 12, 0, None,
                           "قسط اول بيمه عمر")
            sh_a = instalments("اقساط عمر", 12, "ماهانه", settled)
        elif pattern == 4:
            sh_r = receive(0, premium // 2, premium - premium // 2, "حواله و چک")
            received_cheque(sh_r, premium // 2, add_months(ta, 2), "خرج شده", BANKS[(i + 3) % 6])
            sh_rp = pay(0, 0, premium // 2)
            paid_cheque(sh_rp, premium // 2, add_months(ta, 2), "خرج شده", 1, BANKS[(i + 3) % 6])
        else:
            sh_r = receive(premium // 3, premium - premium // 3, 0, "نقد و چک")
            received_cheque(sh_r, premium - premium // 3, add_months(ta, 1), "عودت يافته",
                            BANKS[(i + 4) % 6])
        rows.add("sudur", sh_b, ta, cb, nb, cth, nth, marketer[0], marketer[1], percent, ta, end,
                 per_karmozd, sh_r, 9.0, 0.0, 0.0, sh_rp, tax, sh_a, None, premium, karmozd, 0,
                 0, pattern == 3, 1, 0, toz)
        if i % 10 == 7:
            # An endorsement raising the sum insured; older rows carry no line number.
            rows.add("A_FASQ", sh_b, i, cth, nth, cb, nb, 5, "الحاقيه افزايش سرمايه", ta,
                     premium // 10, premium // 100, premium // 10 + premium // 100,
                     "افزايش سرمايه", CLERKS[1][0], CLERKS[1][1], None if i % 20 == 7 else 1)

    # Transfers between accounts, an expense and a bank-to-cash transfer per 50 policies.
    for k in range(1, max(2, n // 50) + 1):
        a, b = 2001 + k % customers, 2001 + (k + 3) % customers
        ta = solar(1403, 1 + k % 12, 1 + k % 28)
        rows.add("A_EHBTH", k, ta, 500000 + k * 1000, "انتقال بدهي", a, names[a], b, names[b])
        rows.add("A_BHAZINEH", k, ta, "09:30", 1, "اجاره دفتر", 1, "هزينه هاي ثابت",
                 "صاحبخانه", 15000000, 15000000, CLERKS[0][0], CLERKS[0][1], None, None)
        rows.add("A_ENTEQAL", k, "بانک", "صندوق", BANK_ACCOUNT[1], CASH_ACCOUNT[1], k, k, ta,
                 "13:00", 20000000, "برداشت از حساب جاري براي صندوق", CLERKS[0][0],
                 CLERKS[0][1])

    rows.add("P_TBIMEH", "10", "بدنه اتومبيل", 8)
    rows.add("P_TBIMEH", "20", "شخص ثالث", 5)
    rows.add("P_TBIMEH", "30", "آتش سوزي", 15)
    rows.add("P_TBIMEH", "40", "باربري", 10)
    rows.add("P_TBIMEH", "50", "عمر و سرمايه گذاري", 20)
    for cb, _, percent, _ in KINDS:
        for wage_year in ("1402", "1403"):
            rows.add("P_TBimeh_Wage_DT", cb, wage_year, percent)
    rows.add("company", "نمايندگي بيمه البرز", "کد 4521", "رضا اکبري", "021-88776655",
             "021-88776656", "تهران، خيابان وليعصر، پلاک 1203", 9.0, 0.0, 30)
    rows.add("P_TSanduq", CASH_ACCOUNT[0], CASH_ACCOUNT[1], 25000000)
    rows.add("P_TSanduq", 1003, "صندوق شعبه کرج", None)
    rows.add("P_THESAB_BANKI", 1, AGENCY_ACCOUNT, "ملت", "مرکزي", 100000000)
    rows.add("P_THESAB_BANKI", 2, "2201-5566-9900", "ملي", "بازار", None)
    rows.add("P_TASK", 1, "تماس با شرکت بيمه براي خسارت", "1403/02/01", "1403/02/10", "1", 1,
             CLERKS[0][1])
    rows.add("P_TASK", 2, "ارسال پيامک تمديد", "1403/05/01", "1403/05/03", "0", 2, CLERKS[1][1])
    rows.add("P_TField", 1, 10, "شماره شاسي", "رشته اي(متن)")
    rows.add("P_TField", 2, 10, "سال ساخت", "عدد صحيح")
    rows.add("P_TField", 3, 30, "ارزش ملک", "ريالي/ارزي")
    rows.add("P_SMS_TEXT", "مشتري گرامي، سررسيد قسط شما نزديک است", "يادآوري قسط")
    rows.add("P_SMS_TEXT", "بيمه نامه شما رو به پايان است", "تمديد")
    rows.add("T_SMS_Inbox", 1, "09121234567", "30004521", "لطفا تماس بگيريد", "1403/03/12")
    rows.add("T_SMS_Inbox", 2, "09352223344", "30004521", "قسط پرداخت شد", "1403/04/02")
    for code, text in [(1, "سند صدور بيمه نامه"), (2, "سند دريافت"), (3, "سند پرداخت"),
                       (4, "سند تخفيف به مشتري"), (5, "سند فسخ يا الحاقيه"), (6, "سند هزينه"),
                       (7, "سند درآمد"), (8, "سند انتقال حساب")]:
        rows.add("P_Sanad_Type", code, text)

    out.write("SET NOCOUNT ON;\nGO\n")
    out.write(SCHEMA)
    out.write("GO\n")
    rows.write(out)
    # Closing balances of the account holders from their ledger lines; opening balances empty.
    out.write("UPDATE P_TTHESAB SET BED = ISNULL((SELECT SUM(BED) FROM A_GMTHESAB g "
              "WHERE g.CTH = P_TTHESAB.CTH), 0), BES = ISNULL((SELECT SUM(BES) FROM A_GMTHESAB g "
              "WHERE g.CTH = P_TTHESAB.CTH), 0);\n")
    out.write("UPDATE P_TTHESAB SET MN = BED - BES, MA = NULL;\nGO\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--policies", type=int, default=100000)
    ap.add_argument("--out")
    a = ap.parse_args()
    if a.policies < 1:
        ap.error("--policies must be at least 1")
    out = open(a.out, "w", encoding="utf-8", newline="\n") if a.out else sys.stdout
    try:
        out.write(HEADER % {"n": a.policies})
        generate(a.policies, out)
    finally:
        if a.out:
            out.close()


HEADER = """\
-- Policy-agency product (Agency), as an older version left its database: %(n)s policies with
-- their receipts (A_DARYAFT) and payments (A_PARDAKHT), received and paid cheques (A_CDARYAFTI,
-- A_CPARDAKHTI) in every state, instalment plans (A_AQSAT, A_Sharh_Aqsat), ledger lines
-- (A_GMTHESAB, A_GHAVALEH, A_GMSANDUQ), account holders (P_TTHESAB) and a few settings.
-- Written by bench/gen_agency_bench.py --policies %(n)s (see its patterns). Columns the product
-- keeps but no upgrade step adds are present; many newer columns and tables are not. No table
-- has a key yet. Persian text with Arabic yeh (U+064A) and keheh kaf (U+06A9); dates are solar
-- yyyy/mm/dd texts. Load into an empty database:
--   sqlshell -d Agency -i fixtures/agency/older.sql
"""

if __name__ == "__main__":
    main()
