// sqlshell's usage: the full help printed by --help and -?, and the short form shown after a bad
// argument.
#pragma once

namespace shell {

inline constexpr const char* kUsageLines =
    "usage: sqlshell [-S server[\\instance]] [-d database] [-U login [-P password]]\n"
    "                [-Q \"batch\" | -i file ...] [--data-root DIR] [--tsv]\n"
    "                [--now \"yyyy-mm-dd hh:mi:ss\"] [--create-instance]\n"
    "       sqlshell --file PATH [--create] [--access] [--password P] [--set-password P]\n"
    "                [-Q \"batch\" | -i file ...] [--tsv] [--now \"yyyy-mm-dd hh:mi:ss\"]\n";

inline constexpr const char* kHelp =
    "sqlshell: runs Transact-SQL scripts on the embedded engine.\n"
    "\n"
    "Options (default in brackets):\n"
    "  -S server[\\instance]  the server: ., (local), localhost or this computer's name, with an\n"
    "                       optional instance [(local), the default instance MSSQLSERVER]\n"
    "  -d database          the database the batches start in [master]\n"
    "  -U login             connect with this SQL login [the trusted connection]\n"
    "  -P password          the login's password; without -P it is read from the environment\n"
    "                       variable SQLCMDPASSWORD, else asked for without echo when standard\n"
    "                       input is a terminal (-P shows the password in the process list)\n"
    "  -Q \"batch\"           run this text\n"
    "  -i file              run this script file; may be given more than once\n"
    "                       [without -Q and -i: the script on standard input]\n"
    "  --data-root DIR      the directory holding the instances [$SCHEMAUP_DATA_ROOT, else\n"
    "                       ~/.local/share/schemaup-engine]\n"
    "  --create-instance    create the instance named by -S under the data root (connections\n"
    "                       never create one)\n"
    "  --tsv                print result sets as tab-separated text [aligned columns]\n"
    "  --now \"yyyy-mm-dd hh:mi:ss\"  the moment GETDATE() reads [the clock]\n"
    "  --file PATH          open this one database file instead of a server (the Access kind)\n"
    "  --create             with --file: create the file when it does not exist\n"
    "  --access             with --file: the Access dialect [Transact-SQL]\n"
    "  --password P         with --file: the file's database password [none]\n"
    "  --set-password P     with --file: set the file's database password (empty: remove it)\n"
    "  -?, -h, --help       print this help\n"
    "\n"
    "GO lines separate batches. An error prints as \"Msg N, Level L, State S, Line K\" and its\n"
    "message; the batches after a failed one still run.\n"
    "\n"
    "Exit status: 0 every batch ran, 1 a batch failed, 2 bad arguments, an unreadable script or\n"
    "an unreachable server.\n"
    "\n"
    "Examples:\n"
    "  sqlshell --data-root /tmp/x --create-instance\n"
    "  sqlshell --data-root /tmp/x -Q \"CREATE DATABASE Shop\"\n"
    "  sqlshell --data-root /tmp/x -d Shop -i script.sql\n"
    "  SQLCMDPASSWORD=secret sqlshell -U clerk -d Shop -Q \"SELECT * FROM t\"\n";

}  // namespace shell
