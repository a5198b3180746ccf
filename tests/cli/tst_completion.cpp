// The bash completion installed with the command-line tool offers every command, subcommand and option that the
// tool's own help lists. (The printer names after --printer come from the tool: see the command-line session
// test, which owns the demo prefix's printer list.)
#include "tests/support/shellquote.h"

#include <QtTest>

namespace {

using testsupport::shellQuoted;

} // namespace

// Finds the built tool next to the test binary, reads the command list and each command's options
// out of its --help text, then sources the completion script in one bash process and sends it all
// the queries at once. Each query's offered words come back as one output line joined by '|', so
// output line i answers query i. initTestCase must set m_build before any helper runs.
class TestCompletion : public QObject
{
    Q_OBJECT
    QString m_build;

    QString cli() const { return m_build + "/cli/printer-toolbox-t520-cli"; }

    QByteArray help(const QStringList &args)
    {
        QProcess p;
        p.start(cli(), args);
        // A timeout or a nonzero exit gives an empty array, so no commands are parsed and the
        // check for "list" fails, printing the help text.
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            return QByteArray();
        return p.readAllStandardOutput();
    }

    // The words the completion offers for each command line (the last word being completed), one list each.
    QList<QStringList> complete(const QList<QStringList> &lines, const QString &completionFile)
    {
        QString script = QStringLiteral(". %1\n").arg(shellQuoted(completionFile));
        // comp sets bash's completion variables by hand: COMP_WORDS holds its arguments and
        // COMP_CWORD points at the last one. For example, "comp printer-toolbox-t520-cli logs s"
        // gives COMP_CWORD 2, and the completion function then fills COMPREPLY for "s".
        script += QStringLiteral("comp() { COMP_WORDS=(\"$@\"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
                                 "COMPREPLY=(); _printer_toolbox_t520_cli; local IFS='|'; "
                                 "echo \"${COMPREPLY[*]}\"; }\n");
        for (const QStringList &line : lines) {
            script += QStringLiteral("comp printer-toolbox-t520-cli");
            for (const QString &word : line)
                script += QLatin1Char(' ') + shellQuoted(word);
            script += QLatin1Char('\n');
        }
        QProcess bash;
        // Running every query in a single bash process costs one start. Any failure there returns
        // an empty list, which the size checks in the callers catch.
        bash.start("bash", {"-c", script});
        if (!bash.waitForFinished(30000) || bash.exitCode() != 0)
            return {};
        QList<QStringList> offered;
        // The final newline leaves one extra empty element at the end, which is why callers check
        // >= rather than ==. SkipEmptyParts turns a query with no offers into an empty list.
        for (const QByteArray &out : bash.readAllStandardOutput().split('\n'))
            offered.append(QString::fromUtf8(out).split('|', Qt::SkipEmptyParts));
        return offered;
    }

private slots:
    void initTestCase()
    {
        // The build root is the parent of the directory that holds the test binary.
        m_build = QDir(QCoreApplication::applicationDirPath() + "/..").canonicalPath();
        QVERIFY2(QFileInfo(cli()).isExecutable(), qPrintable(cli()));
    }

    void offersWhatTheHelpLists()
    {
        // The commands in the program's help: "  words   summary" after "Commands:".
        const QString programHelp = QString::fromUtf8(help({"--help"}));
        const QString commandList = programHelp.section("Commands:\n", 1).section("\n\n", 0, 0);
        QStringList commands;
        // Takes one or two words after two leading spaces, ended by two spaces or the end of the
        // line. For example, "  logs show  Show logs" yields "logs show".
        const QRegularExpression line("^  (\\S+(?: \\S+)?)(?:  |$)", QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(commandList); it.hasNext();)
            commands << it.next().captured(1);
        QVERIFY2(commands.contains("list"), qPrintable(programHelp));

        QList<QStringList> queries;
        QList<QStringList> expected;
        for (const QString &command : commands) {
            const QStringList words = command.split(' ');
            // Each word of the command, completed from its first letter.
            for (int i = 0; i < words.size(); ++i) {
                // For "logs show" this gives {"l"} expecting "logs", then {"logs", "s"} expecting
                // "show".
                queries << words.mid(0, i) + QStringList{words.at(i).left(1)};
                expected << QStringList{words.at(i)};
            }
            // The command's options, completed from "--".
            const QString commandHelp = QString::fromUtf8(help(words + QStringList{"--help"}));
            QStringList options;
            const QRegularExpression option("(--[a-z0-9-]+)");
            // Only the Options: block up to its first blank line is read, so "--help" mentions
            // elsewhere in the text are not counted.
            for (auto it = option.globalMatch(commandHelp.section("Options:\n", 1).section("\n\n", 0, 0));
                 it.hasNext();)
                options << it.next().captured(1);
            QVERIFY2(options.contains("--json"), qPrintable(command));
            queries << words + QStringList{"--"};
            expected << options;
        }

        const QList<QStringList> offered = complete(queries, m_build + "/packaging/t520/printer-toolbox-t520-cli");
        QVERIFY(offered.size() >= queries.size());
        for (int i = 0; i < queries.size(); ++i) {
            // Each expected word only has to be among the offers, so extra offers such as other
            // commands sharing the same first letter do not fail the test.
            for (const QString &word : expected.at(i))
                QVERIFY2(offered.at(i).contains(word), qPrintable(queries.at(i).join(' ') + " does not offer " + word +
                                                                  ": " + offered.at(i).join(' ')));
        }
    }

    // Options that take one of a few words offer them.
    void offersOptionValues()
    {
        // The empty last word asks for every value of the option.
        const QList<QStringList> offered = complete({{"network", "set", "--mode", ""},
                                                     {"logs", "show", "--kind", ""},
                                                     {"logs", "export", "--format", ""},
                                                     {"identity", "set", "--validity", ""}},
                                                    m_build + "/packaging/t520/printer-toolbox-t520-cli");
        QVERIFY(offered.size() >= 4);
        // QCOMPARE checks both the values and their order.
        QCOMPARE(offered.at(0), (QStringList{"dhcp", "static"}));
        QCOMPARE(offered.at(1), (QStringList{"print", "fault"}));
        QCOMPARE(offered.at(2), (QStringList{"csv", "json"}));
        QCOMPARE(offered.at(3), (QStringList{"10", "30", "60", "360", "1440"}));
    }
};

QTEST_GUILESS_MAIN(TestCompletion)
#include "tst_completion.moc"
