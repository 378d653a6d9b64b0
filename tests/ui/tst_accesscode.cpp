#include "ui/AccessCode.h"

#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;
using korvel::ui::acceptedAccessCodes;
using korvel::ui::russianLayoutText;

class TestAccessCode : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void acceptedForms_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("russian");
        QTest::addColumn<QString>("russianUpper");

        // The Russian forms are what the same keys type under ЙЦУКЕН.
        QTest::newRow("default code") << u"vexa"_s << u"VEXA"_s << u"мучф"_s << u"МУЧФ"_s;
        QTest::newRow("top row") << u"qwerty"_s << u"QWERTY"_s << u"йцукен"_s << u"ЙЦУКЕН"_s;
        QTest::newRow("rest of the top row") << u"uiop"_s << u"UIOP"_s << u"гшщз"_s << u"ГШЩЗ"_s;
        QTest::newRow("home row") << u"asdfghjkl"_s << u"ASDFGHJKL"_s << u"фывапролд"_s << u"ФЫВАПРОЛД"_s;
        QTest::newRow("bottom row") << u"zxcvbnm"_s << u"ZXCVBNM"_s << u"ячсмить"_s << u"ЯЧСМИТЬ"_s;
    }

    void acceptedForms()
    {
        QFETCH(QString, code);
        QFETCH(QString, upper);
        QFETCH(QString, russian);
        QFETCH(QString, russianUpper);
        const QStringList expected { code, upper, russian, russianUpper };
        QCOMPARE(acceptedAccessCodes(code), expected);
    }

    void everyLatinLetterKeyCarriesItsOwnCyrillicLetter()
    {
        QSet<QString> seen;
        for (char16_t key = u'a'; key <= u'z'; ++key) {
            const QString russian = russianLayoutText(QString(QChar(key)));
            QCOMPARE(russian.size(), 1);
            QVERIFY2(russian.at(0) >= u'а' && russian.at(0) <= u'я', qPrintable(russian));
            seen.insert(russian);
        }
        QCOMPARE(seen.size(), 26);
    }

    void emptyCodeAcceptsNothing()
    {
        QVERIFY(acceptedAccessCodes(QString()).isEmpty());
        QVERIFY(!korvel::ui::isAcceptedAccessCode(QString(), QString()));
    }
};

QTEST_GUILESS_MAIN(TestAccessCode)
#include "tst_accesscode.moc"
