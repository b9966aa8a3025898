/*
 * Checks a container that keeps at most one object per C++ type, and what it does on duplicates,
 * null pointers and missing types. The tests give it Recorder objects, whose destructors append an
 * id to a vector, so the vector shows which object died and in what order. Each test that uses a
 * vector with a local container declares the vector first: locals are destroyed in reverse order,
 * and the recorders still write to it as the container goes.
 */
#include "state/service_container.h"

#include <QObject>
#include <QTest>
#include <stdexcept>
#include <vector>

using dalvane::state::ServiceContainer;
using dalvane::state::ServiceNotFound;

namespace sample {

// Writes its id to a shared log when it goes, so tests see which instance survived.
struct Recorder {
    Recorder(int id, std::vector<int>& destroyed)
        : id(id)
        , destroyed(destroyed) {}
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    ~Recorder() { destroyed.push_back(id); }

    int id;
    std::vector<int>& destroyed;
};

// Derived from Recorder, so that a test can tell lookup by exact type from lookup through a base
// class.
struct OtherRecorder : Recorder {
    using Recorder::Recorder;
};

class MetadataLikeService : public QObject {
    Q_OBJECT
};

// Supplies a templated name, whose argument must appear in the not-found message too.
template <class T>
struct Box {};

} // namespace sample

class ServiceContainerTest : public QObject {
    Q_OBJECT

private slots:
    void keepsTheFirstAndHandsItBack() {
        std::vector<int> destroyed;
        ServiceContainer container;

        sample::Recorder& first = container.put(std::make_unique<sample::Recorder>(1, destroyed));
        // The type is already taken, so this second object is destroyed during the call: the log
        // holds 2 while the first object lives on.
        sample::Recorder& again = container.put(std::make_unique<sample::Recorder>(2, destroyed));

        QCOMPARE(&again, &first);
        QCOMPARE(again.id, 1);
        QCOMPARE(destroyed, std::vector<int>{2});
        QCOMPARE(&container.find<sample::Recorder>(), &first);
        QCOMPARE(container.size(), std::size_t{1});
    }

    void keepsOneObjectPerType() {
        std::vector<int> destroyed;
        ServiceContainer container;
        container.put(std::make_unique<sample::Recorder>(1, destroyed));

        // Recorder is registered by now, yet its derived type must still count as absent.
        QVERIFY(!container.isRegistered<sample::OtherRecorder>());
        container.put(std::make_unique<sample::OtherRecorder>(2, destroyed));

        QVERIFY(container.isRegistered<sample::OtherRecorder>());
        QCOMPARE(container.find<sample::Recorder>().id, 1);
        QCOMPARE(container.find<sample::OtherRecorder>().id, 2);
        QCOMPARE(container.size(), std::size_t{2});
    }

    void findOfAnUnregisteredTypeNamesIt() {
        ServiceContainer container;
        // Takes the lookup as a callable, so one try block serves every type. A lookup that does
        // not throw yields "no exception", which then fails the text comparison.
        const auto message = [&container](auto find) {
            try {
                find(container);
            } catch (const ServiceNotFound& notFound) {
                return QString::fromStdString(notFound.what());
            }
            return QStringLiteral("no exception");
        };

        QCOMPARE(message([](ServiceContainer& c) { c.find<sample::MetadataLikeService>(); }),
                 QStringLiteral("sample::MetadataLikeService is not registered"));
        QCOMPARE(message([](ServiceContainer& c) { c.find<sample::Recorder>(); }),
                 QStringLiteral("sample::Recorder is not registered"));
        QCOMPARE(message([](ServiceContainer& c) { c.find<sample::Box<int>>(); }),
                 QStringLiteral("sample::Box<int> is not registered"));
    }

    void anEmptyPointerIsRefusedUnlessOneIsRegistered() {
        std::vector<int> destroyed;
        ServiceContainer container;

        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 container.put(std::unique_ptr<sample::Recorder>()));
        QVERIFY(!container.isRegistered<sample::Recorder>());

        sample::Recorder& registered =
            container.put(std::make_unique<sample::Recorder>(1, destroyed));
        // The same null argument that threw above is accepted here, because there is an existing
        // object to return.
        QCOMPARE(&container.put(std::unique_ptr<sample::Recorder>()), &registered);
    }

    void clearDestroysTheLatestFirst() {
        std::vector<int> destroyed;
        ServiceContainer container;
        container.put(std::make_unique<sample::Recorder>(1, destroyed));
        container.put(std::make_unique<sample::OtherRecorder>(2, destroyed));

        container.clear();

        // Recorder went in first and OtherRecorder second, so destruction in reverse logs 2 and
        // then 1.
        QCOMPARE(destroyed, (std::vector<int>{2, 1}));
        QCOMPARE(container.size(), std::size_t{0});
        QVERIFY_THROWS_EXCEPTION(ServiceNotFound, container.find<sample::Recorder>());
    }

    void theProcessSharesOneContainer() {
        std::vector<int> destroyed;
        ServiceContainer::instance().put(std::make_unique<sample::Recorder>(5, destroyed));

        QCOMPARE(ServiceContainer::instance().find<sample::Recorder>().id, 5);

        // The shared container outlives this function, but its recorder refers to the local
        // vector, so it has to be destroyed while the vector still exists.
        ServiceContainer::instance().clear();
        QCOMPARE(destroyed, std::vector<int>{5});
    }
};

QTEST_GUILESS_MAIN(ServiceContainerTest)
#include "tst_service_container.moc"
