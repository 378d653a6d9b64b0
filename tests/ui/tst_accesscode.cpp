/*
 * Checks the set of spellings that open an access code: the code itself, its upper case, and what
 * the same keys type under the Russian layout in both cases. Sample rows compare the whole set,
 * and a sweep over the alphabet checks the key mapping beneath it.
 */
#include "ui/AccessCode.h"

#include <QSet>
#include <QTest>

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
        QTest::newRow("default code") << QStringLiteral("vexa") << QStringLiteral("VEXA")
                                      << QStringLiteral("мучф") << QStringLiteral("МУЧФ");
        QTest::newRow("top row") << QStringLiteral("qwerty") << QStringLiteral("QWERTY")
                                 << QStringLiteral("йцукен") << QStringLiteral("ЙЦУКЕН");
        QTest::newRow("rest of the top row") << QStringLiteral("uiop") << QStringLiteral("UIOP")
                                             << QStringLiteral("гшщз") << QStringLiteral("ГШЩЗ");
        QTest::newRow("home row") << QStringLiteral("asdfghjkl") << QStringLiteral("ASDFGHJKL")
                                  << QStringLiteral("фывапролд") << QStringLiteral("ФЫВАПРОЛД");
        QTest::newRow("bottom row") << QStringLiteral("zxcvbnm") << QStringLiteral("ZXCVBNM")
                                    << QStringLiteral("ячсмить") << QStringLiteral("ЯЧСМИТЬ");
    }

    void acceptedForms()
    {
        QFETCH(QString, code);
        QFETCH(QString, upper);
        QFETCH(QString, russian);
        QFETCH(QString, russianUpper);
        // The lists are compared whole, so a change of order fails as surely as a missing or extra
        // form.
        const QStringList expected { code, upper, russian, russianUpper };
        QCOMPARE(acceptedAccessCodes(code), expected);
    }

    void everyLatinLetterKeyCarriesItsOwnCyrillicLetter()
    {
        QSet<QString> seen;
        for (char16_t key = u'a'; key <= u'z'; ++key) {
            const QString russian = russianLayoutText(QString(QChar(key)));
            QCOMPARE(russian.size(), 1);
            // The range а to я leaves out ё, whose code point lies beyond я.
            QVERIFY2(russian.at(0) >= u'а' && russian.at(0) <= u'я', qPrintable(russian));
            seen.insert(russian);
        }
        // A set drops duplicates, so 26 entries mean that no two keys share a letter.
        QCOMPARE(seen.size(), 26);
    }

    void emptyCodeAcceptsNothing()
    {
        QVERIFY(acceptedAccessCodes(QString()).isEmpty());
        // Two empty strings are equal, so plain comparison alone would let an empty entry through.
        QVERIFY(!korvel::ui::isAcceptedAccessCode(QString(), QString()));
    }
};

QTEST_GUILESS_MAIN(TestAccessCode)
#include "tst_accesscode.moc"
