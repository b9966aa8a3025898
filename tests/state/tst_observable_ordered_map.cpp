/*
 * Runs short scripts of stores and removals against an ordered map that is also a Qt list model,
 * then checks its contents, its lookups and its signals. The map is instantiated with int values
 * and a small role set, so the expected states can be written as plain text. A script is applied
 * step by step, and the result is read back row by row in the same "key=n" form. Two of the tests
 * also attach Qt's model tester, which checks the model's own rules while the map changes.
 */
#include "state/observable_ordered_map.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using dalvane::state::ObservableOrderedMap;

namespace {

// Values that are numbers, read through one role besides the key.
struct NumberRoles {
    // Numbering starts above Qt::UserRole, so the roles can't collide with Qt's own.
    enum Role { KeyRole = Qt::UserRole + 1, NumberRole };
    static QHash<int, QByteArray> names() {
        return {{KeyRole, QByteArrayLiteral("key")}, {NumberRole, QByteArrayLiteral("number")}};
    }
    // An unknown role gives an invalid QVariant, the usual model answer for "nothing here".
    static QVariant data(const QString& key, int value, int role) {
        switch (role) {
        case KeyRole:
            return key;
        case NumberRole:
            return value;
        default:
            return {};
        }
    }
};

using Numbers = dalvane::state::ObservableOrderedMapOf<int, NumberRoles>;

// Runs a script of "key=n" (store n under key) and "-key" (remove key) steps.
void run(Numbers& map, const QStringList& script) {
    for (const QString& step : script) {
        if (step.startsWith(u'-')) {
            map.remove(step.mid(1));
        } else {
            const QStringList parts = step.split(u'=');
            map.store(parts.at(0), parts.at(1).toInt());
        }
    }
}

// Reads by row and not by key, so the result shows the order as well as the values.
QStringList contents(const Numbers& map) {
    QStringList result;
    for (int i = 0; i < map.count(); ++i) {
        result.append(map.keyAt(i) + u'=' + QString::number(map.valueAt(i)));
    }
    return result;
}

} // namespace

class ObservableOrderedMapTest : public QObject {
    Q_OBJECT

private slots:
    void keepsOrderAndNotifiesEveryStep_data() {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("stores append in order")
            << QStringList{"c=1", "a=2", "b=3"} << QStringList{"c=1", "a=2", "b=3"};
        QTest::newRow("replacing keeps the place")
            << QStringList{"a=1", "b=2", "c=3", "b=9"} << QStringList{"a=1", "b=9", "c=3"};
        QTest::newRow("storing an equal value still notifies")
            << QStringList{"a=1", "a=1"} << QStringList{"a=1"};
        QTest::newRow("removal closes the gap")
            << QStringList{"a=1", "b=2", "c=3", "-b"} << QStringList{"a=1", "c=3"};
        QTest::newRow("a removed key comes back at the end")
            << QStringList{"a=1", "b=2", "c=3", "-a", "a=4"} << QStringList{"b=2", "c=3", "a=4"};
        QTest::newRow("removing an absent key still notifies")
            << QStringList{"a=1", "-zzz"} << QStringList{"a=1"};
        QTest::newRow("removing from an empty map") << QStringList{"-a"} << QStringList{};
        // After "-a" the rows are b at 0 and c at 1. Storing c=7 and b=8 must hit those rows;
        // positions remembered from before the removal would be one too high.
        QTest::newRow("replacing after a removal finds the shifted row")
            << QStringList{"a=1", "b=2", "c=3", "-a", "c=7", "b=8"} << QStringList{"b=8", "c=7"};
    }

    void keepsOrderAndNotifiesEveryStep() {
        QFETCH(QStringList, script);
        QFETCH(QStringList, expected);

        Numbers map;
        // Attached while the map is still empty, so it follows every insertion, change and removal
        // of the script and reports a violation as a test failure.
        const QAbstractItemModelTester tester(
            &map, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy changed(&map, &ObservableOrderedMap::changed);

        run(map, script);

        QCOMPARE(contents(map), expected);
        // One notification per step, including steps that leave the contents as they were: "-a" on
        // an empty map still counts as one.
        QCOMPARE(changed.count(), script.size());
        QCOMPARE(map.rowCount(), expected.size());
        QCOMPARE(map.size(), expected.size());
        // Looks each row up by position, by key and through the model roles; all three must agree
        // after rows have shifted.
        for (int row = 0; row < map.count(); ++row) {
            const QString key = map.keyAt(row);
            QVERIFY(map.contains(key));
            QCOMPARE(map.value(key), map.valueAt(row));
            QCOMPARE(map.data(map.index(row), NumberRoles::KeyRole).toString(), key);
            QCOMPARE(map.data(map.index(row), NumberRoles::NumberRole), QVariant(map.valueAt(row)));
        }
    }

    // Observers must see the map as it is after the step, never the state before it.
    void observersSeeTheNewState() {
        Numbers map;
        QStringList seen;
        connect(&map, &ObservableOrderedMap::changed, this,
                [&] { seen.append(contents(map).join(u',')); });

        run(map, {"a=1", "b=2", "a=5", "-a", "-a"});

        // Five steps give five snapshots. The last two are equal because the second "-a" finds
        // nothing to remove and notifies all the same.
        QCOMPARE(seen, (QStringList{"a=1", "a=1,b=2", "a=5,b=2", "b=2", "b=2"}));
    }

    void emitsModelSignalsForTheTouchedRow() {
        Numbers map;
        const QAbstractItemModelTester tester(
            &map, QAbstractItemModelTester::FailureReportingMode::QtTest);
        run(map, {"a=1", "b=2", "c=3"});
        // The spies start after the three initial stores, so their counts begin at zero.
        QSignalSpy inserted(&map, &QAbstractItemModel::rowsInserted);
        QSignalSpy updated(&map, &QAbstractItemModel::dataChanged);
        QSignalSpy removed(&map, &QAbstractItemModel::rowsRemoved);

        map.store(QStringLiteral("b"), 9);
        QCOMPARE(updated.count(), 1);
        QCOMPARE(updated.at(0).at(0).toModelIndex().row(), 1);
        QCOMPARE(updated.at(0).at(1).toModelIndex().row(), 1);
        // Every role is read from the value: none is left out of the change.
        QVERIFY(updated.at(0).at(2).value<QList<int>>().isEmpty());
        QCOMPARE(inserted.count(), 0);

        map.store(QStringLiteral("d"), 4);
        QCOMPARE(inserted.count(), 1);
        // The arguments after the parent are the first and last new row. With three rows present,
        // an appended one is row 3.
        QCOMPARE(inserted.at(0).at(1).toInt(), 3);
        QCOMPARE(inserted.at(0).at(2).toInt(), 3);

        map.remove(QStringLiteral("a"));
        map.remove(QStringLiteral("absent"));
        // Two removals but one signal: an absent key touches no row, so only the general
        // notification is sent for it.
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(1).toInt(), 0);
        QCOMPARE(removed.at(0).at(2).toInt(), 0);
        QCOMPARE(updated.count(), 1);
    }

    void rolesComeFromTheValuesRoles() {
        Numbers map;
        map.store(QStringLiteral("/m/clip.mov"), 7);
        const QModelIndex index = map.index(0);

        QCOMPARE(map.roleNames(), NumberRoles::names());
        QCOMPARE(map.data(index, NumberRoles::KeyRole).toString(), QStringLiteral("/m/clip.mov"));
        QCOMPARE(map.data(index, NumberRoles::NumberRole).toInt(), 7);
        QVERIFY(!map.data(index, Qt::DecorationRole).isValid());
    }

    void outOfRangeReadsAreEmpty() {
        Numbers map;
        map.store(QStringLiteral("a"), 1);

        // Positions -1 and 1 lie just outside the single row 0. Reads there give default values,
        // and since 0 is also a valid number, contains() is what tells an absent key from a stored
        // zero.
        QCOMPARE(map.keyAt(-1), QString());
        QCOMPARE(map.keyAt(1), QString());
        QCOMPARE(map.valueAt(-1), 0);
        QCOMPARE(map.valueAt(1), 0);
        QCOMPARE(map.value(QStringLiteral("b")), 0);
        QVERIFY(!map.contains(QStringLiteral("b")));
    }
};

// Runs with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(ObservableOrderedMapTest)
#include "tst_observable_ordered_map.moc"
