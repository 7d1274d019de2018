// Notifiers, multicasters and update brackets, with handlers that change the lists while they run.
#include "foundation/uNotifier.h"
#include "foundation/uUpdateBracket.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// An observer whose reaction is set per test; it records its calls in a shared log.
struct TObserver
{
    TObserver(std::string AName, std::vector<std::string>& ALog) : m_sName(std::move(AName)), m_oLog(ALog) {}

    void OnNotify(TSimpleNotifier* ASender)
    {
        m_oLog.push_back(m_sName);
        m_pLastSender = ASender;
        if (m_fnReact)
            m_fnReact(ASender);
    }
    void OnOther(TSimpleNotifier*) { m_oLog.push_back(m_sName + "'"); }
    TNotifyEvent Handler() { return TNotifyEvent::Bind<&TObserver::OnNotify>(this); }

    std::string m_sName;
    std::vector<std::string>& m_oLog;
    TSimpleNotifier* m_pLastSender = nullptr;
    std::function<void(TSimpleNotifier*)> m_fnReact;
};

class NotifierTest : public ::testing::Test
{
protected:
    TObserver& Observer(const std::string& AName)
    {
        m_oObservers.push_back(std::make_unique<TObserver>(AName, m_oLog));
        return *m_oObservers.back();
    }
    TObserver& Registered(const std::string& AName)
    {
        TObserver& o = Observer(AName);
        m_oNotifier.AddNotifyHandler(o.Handler());
        return o;
    }
    std::vector<std::string> Pass()
    {
        m_oLog.clear();
        m_oNotifier.DoNotifyAll();
        return m_oLog;
    }

    std::vector<std::string> m_oLog;
    std::vector<std::unique_ptr<TObserver>> m_oObservers;
    TSimpleNotifier m_oNotifier;
};

using Log = std::vector<std::string>;

} // namespace

TEST_F(NotifierTest, CallsHandlersInOrderWithTheNotifierAsSender)
{
    TObserver& a = Registered("a");
    Registered("b");
    m_oNotifier.AddNotifyHandler(a.Handler()); // duplicates are allowed
    EXPECT_EQ(Pass(), (Log{"a", "b", "a"}));
    EXPECT_EQ(a.m_pLastSender, &m_oNotifier);
    EXPECT_FALSE(m_oNotifier.IsDispatching());
}

TEST_F(NotifierTest, HandlerRemovingItselfIsBlankedUntilThePassEnds)
{
    TObserver& a = Registered("a");
    Registered("b");
    int nCountDuring = -1;
    a.m_fnReact = [&](TSimpleNotifier*) {
        EXPECT_EQ(m_oNotifier.RemoveNotifyHandler(&a), 0);
        nCountDuring = m_oNotifier.HandlerCount();
        EXPECT_FALSE(m_oNotifier.GetHandler(0).IsAssigned());
    };
    EXPECT_EQ(Pass(), (Log{"a", "b"}));
    EXPECT_EQ(nCountDuring, 2);
    EXPECT_EQ(m_oNotifier.HandlerCount(), 1);
    EXPECT_EQ(Pass(), (Log{"b"}));
}

TEST_F(NotifierTest, HandlerRemovingTheNextOneSkipsIt)
{
    TObserver& a = Registered("a");
    TObserver& b = Registered("b");
    Registered("c");
    a.m_fnReact = [&](TSimpleNotifier*) { m_oNotifier.RemoveNotifyHandler(&b); };
    EXPECT_EQ(Pass(), (Log{"a", "c"}));
    EXPECT_EQ(m_oNotifier.HandlerCount(), 2);
}

TEST_F(NotifierTest, HandlerAddedDuringAPassIsCalledInIt)
{
    TObserver& a = Registered("a");
    TObserver& late = Observer("late");
    bool fAdded = false;
    a.m_fnReact = [&](TSimpleNotifier*) {
        if (std::exchange(fAdded, true))
            return;
        // Enough handlers to move the list while it is being walked.
        for (int i = 0; i < 40; ++i)
            m_oNotifier.AddNotifyHandler(TNotifyEvent::Bind<&TObserver::OnOther>(&late));
        m_oNotifier.AddNotifyHandler(late.Handler());
    };
    const Log log = Pass();
    ASSERT_EQ(log.size(), 42u);
    EXPECT_EQ(log.back(), "late");
}

TEST_F(NotifierTest, NestedPassPacksNothingTheOuterOnePacks)
{
    TObserver& a = Registered("a");
    TObserver& b = Registered("b");
    Registered("c");
    int nDepth = 0;
    int nCountAfterInner = -1;
    b.m_fnReact = [&](TSimpleNotifier*) {
        if (++nDepth == 1) {
            m_oNotifier.RemoveNotifyHandler(&a);
            m_oNotifier.DoNotifyAll();
            nCountAfterInner = m_oNotifier.HandlerCount();
        }
    };
    EXPECT_EQ(Pass(), (Log{"a", "b", "b", "c", "c"}));
    EXPECT_EQ(nCountAfterInner, 3);
    EXPECT_EQ(m_oNotifier.HandlerCount(), 2);
}

TEST_F(NotifierTest, RemovalByObjectTakesOnlyTheFirstHandler)
{
    TObserver& a = Registered("a");
    Registered("b");
    m_oNotifier.AddNotifyHandler(TNotifyEvent::Bind<&TObserver::OnOther>(&a));
    EXPECT_EQ(m_oNotifier.RemoveNotifyHandler(&a), 0);
    EXPECT_EQ(Pass(), (Log{"b", "a'"}));
    EXPECT_EQ(m_oNotifier.RemoveNotifyHandler(&a), 1);
    EXPECT_EQ(m_oNotifier.RemoveNotifyHandler(&a), -1);
    EXPECT_EQ(Pass(), (Log{"b"}));
}

TEST_F(NotifierTest, RemovalByHandlerNeedsProcedureAndObject)
{
    TObserver& a = Registered("a");
    TObserver& b = Registered("b");
    EXPECT_EQ(m_oNotifier.RemoveNotifyHandler(TNotifyEvent::Bind<&TObserver::OnOther>(&a)), -1);
    EXPECT_EQ(m_oNotifier.RemoveNotifyHandler(TNotifyEvent()), -1);
    EXPECT_EQ(m_oNotifier.RemoveNotifyHandler(b.Handler()), 1);
    EXPECT_EQ(m_oNotifier.RemoveNotifyHandler(b.Handler()), -1);
    EXPECT_EQ(m_oNotifier.FindHandler(&b), -1);
    EXPECT_EQ(m_oNotifier.FindHandler(&a), 0);
    EXPECT_EQ(Pass(), (Log{"a"}));
}

TEST_F(NotifierTest, RemovalByHandlerDuringAPassDoesNotSkipTheNextHandler)
{
    TObserver& a = Registered("a");
    Registered("b");
    a.m_fnReact = [&](TSimpleNotifier*) { m_oNotifier.RemoveNotifyHandler(a.Handler()); };
    EXPECT_EQ(Pass(), (Log{"a", "b"}));
    EXPECT_EQ(m_oNotifier.HandlerCount(), 1);
}

TEST_F(NotifierTest, ExceptionEndsThePassClosesItAndStillPacks)
{
    TObserver& a = Registered("a");
    TObserver& b = Registered("b");
    Registered("c");
    b.m_fnReact = [&](TSimpleNotifier*) {
        m_oNotifier.RemoveNotifyHandler(&a);
        throw std::runtime_error("observer failed");
    };
    m_oLog.clear();
    EXPECT_THROW(m_oNotifier.DoNotifyAll(), std::runtime_error);
    EXPECT_EQ(m_oLog, (Log{"a", "b"}));
    EXPECT_FALSE(m_oNotifier.IsDispatching());
    EXPECT_EQ(m_oNotifier.HandlerCount(), 2);
    b.m_fnReact = nullptr;
    EXPECT_EQ(Pass(), (Log{"b", "c"}));
}

// --- multicaster ---

namespace {

struct TDevEvents : TZEvents
{
    std::function<void(TZMultiCaster*, int)> OnValue;
};

struct TOtherEvents : TZEvents
{
    std::function<void(TZMultiCaster*, int)> OnValue;
};

class TTestCaster : public TZMultiCaster
{
public:
    void FireValue(int AValue)
    {
        Dispatch<TDevEvents>([&](TDevEvents* e) {
            if (e->OnValue)
                e->OnValue(this, AValue);
        });
    }
};

} // namespace

TEST(MultiCaster, LastAttachedIsCalledFirstAndOtherReceiverClassesAreSkipped)
{
    TTestCaster caster;
    std::vector<std::string> log;
    TDevEvents a, b, quiet;
    TOtherEvents other;
    a.OnValue = [&](TZMultiCaster* s, int v) {
        EXPECT_EQ(s, &caster);
        log.push_back("a" + std::to_string(v));
    };
    b.OnValue = [&](TZMultiCaster*, int v) { log.push_back("b" + std::to_string(v)); };
    other.OnValue = [&](TZMultiCaster*, int) { log.push_back("other"); };
    a.SetMultiCaster(&caster);
    other.SetMultiCaster(&caster);
    quiet.SetMultiCaster(&caster);
    b.SetMultiCaster(&caster);
    caster.FireValue(7);
    EXPECT_EQ(log, (std::vector<std::string>{"b7", "a7"}));
    EXPECT_EQ(caster.Count(), 4);
}

TEST(MultiCaster, ReceiverAttachedDuringADispatchIsNotCalledInIt)
{
    TTestCaster caster;
    std::vector<std::string> log;
    TDevEvents a, late;
    late.OnValue = [&](TZMultiCaster*, int) { log.push_back("late"); };
    a.OnValue = [&](TZMultiCaster*, int) {
        log.push_back("a");
        late.SetMultiCaster(&caster);
    };
    a.SetMultiCaster(&caster);
    caster.FireValue(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    log.clear();
    a.OnValue = [&](TZMultiCaster*, int) { log.push_back("a"); };
    caster.FireValue(1);
    EXPECT_EQ(log, (std::vector<std::string>{"late", "a"}));
}

TEST(MultiCaster, RemovalDuringADispatchBlanksAndPacksAtTheOutermostEnd)
{
    TTestCaster caster;
    std::vector<std::string> log;
    TDevEvents a, b, c;
    int nCountAfterInner = -1;
    a.OnValue = [&](TZMultiCaster*, int v) { log.push_back("a" + std::to_string(v)); };
    b.OnValue = [&](TZMultiCaster*, int v) {
        log.push_back("b" + std::to_string(v));
        if (v == 1) {
            a.SetMultiCaster(nullptr);
            EXPECT_EQ(a.MultiCaster(), nullptr);
            caster.FireValue(2);
            nCountAfterInner = caster.Count();
        }
    };
    c.OnValue = [&](TZMultiCaster*, int v) {
        log.push_back("c" + std::to_string(v));
        c.SetMultiCaster(nullptr); // removes itself
    };
    a.SetMultiCaster(&caster);
    b.SetMultiCaster(&caster);
    c.SetMultiCaster(&caster);
    caster.FireValue(1);
    EXPECT_EQ(log, (std::vector<std::string>{"c1", "b1", "b2"}));
    EXPECT_EQ(nCountAfterInner, 3);
    EXPECT_EQ(caster.Count(), 1);
    EXPECT_EQ(caster.GetItem(0), &b);
    EXPECT_FALSE(caster.IsDispatching());
}

TEST(MultiCaster, ReceiverDestroyedDuringADispatch)
{
    TTestCaster caster;
    std::vector<std::string> log;
    auto victim = std::make_unique<TDevEvents>();
    TDevEvents killer;
    victim->OnValue = [&](TZMultiCaster*, int) { log.push_back("victim"); };
    killer.OnValue = [&](TZMultiCaster*, int) {
        log.push_back("killer");
        victim.reset();
    };
    victim->SetMultiCaster(&caster);
    killer.SetMultiCaster(&caster);
    caster.FireValue(0);
    EXPECT_EQ(log, (std::vector<std::string>{"killer"}));
    EXPECT_EQ(caster.Count(), 1);
}

TEST(MultiCaster, DestroyingEitherSideDetaches)
{
    TDevEvents a, b;
    {
        TTestCaster caster;
        a.SetMultiCaster(&caster);
        b.SetMultiCaster(&caster);
        EXPECT_EQ(a.MultiCaster(), &caster);
    }
    EXPECT_EQ(a.MultiCaster(), nullptr);
    EXPECT_EQ(b.MultiCaster(), nullptr);

    TTestCaster caster;
    {
        TDevEvents temp;
        temp.SetMultiCaster(&caster);
        a.SetMultiCaster(&caster);
        EXPECT_EQ(caster.Count(), 2);
    }
    EXPECT_EQ(caster.Count(), 1);
    EXPECT_EQ(caster.GetItem(0), &a);
}

TEST(MultiCaster, AReceiverBelongsToOneMulticasterOnce)
{
    TTestCaster one, two;
    TDevEvents a;
    a.SetMultiCaster(&one);
    a.SetMultiCaster(&one);
    EXPECT_EQ(one.Count(), 1);
    a.SetMultiCaster(&two);
    EXPECT_EQ(one.Count(), 0);
    EXPECT_EQ(two.Count(), 1);
    // Attaching directly keeps the invariant too.
    EXPECT_EQ(one.AddEvents(&a), 0);
    EXPECT_EQ(two.Count(), 0);
    EXPECT_EQ(one.AddEvents(&a), 0);
    EXPECT_EQ(one.Count(), 1);
    EXPECT_EQ(a.MultiCaster(), &one);
    one.RemoveEvents(&a);
    EXPECT_EQ(a.MultiCaster(), nullptr);
    one.RemoveEvents(&a); // not registered: nothing happens
    EXPECT_EQ(one.Count(), 0);
}

// --- update brackets ---

namespace {

enum class TTestUFlag : uint8_t
{
    tufName,
    tufList,
    tufItem,
};
using TTestNotifier = TUpdateNotifier<TTestUFlag, 3>;

struct TBracketObserver
{
    explicit TBracketObserver(TTestNotifier& ANotifier) : m_oNotifier(ANotifier)
    {
        ANotifier.AddNotifyHandler<&TBracketObserver::OnChange>(this);
    }
    void OnChange(TSimpleNotifier* ASender)
    {
        EXPECT_EQ(ASender, &m_oNotifier);
        m_oSeen.push_back(m_oNotifier.GetU().ToBits());
    }
    TTestNotifier& m_oNotifier;
    std::vector<uint64_t> m_oSeen;
};

} // namespace

TEST(UpdateBracket, OnlyTheOutermostEndNotifiesWithTheCollectedFlags)
{
    TTestNotifier n;
    TBracketObserver o(n);
    {
        TUpdateGuard<TTestNotifier> outer(n);
        n.AddUpdateFlag(TTestUFlag::tufName);
        {
            TUpdateGuard<TTestNotifier> inner(n);
            n.AddUpdateFlag(TTestUFlag::tufItem);
            n.AddUpdateFlag(3);  // outside the flag set
            n.AddUpdateFlag(-1); // likewise
        }
        EXPECT_TRUE(o.m_oSeen.empty());
        EXPECT_TRUE(n.IsUpdating());
    }
    EXPECT_EQ(o.m_oSeen, (std::vector<uint64_t>{0b101}));
    EXPECT_FALSE(n.IsUpdating());

    // The next notification describes only its own changes.
    {
        TUpdateGuard<TTestNotifier> upd(n);
        n.AddUpdateFlag(TTestUFlag::tufList);
    }
    EXPECT_EQ(o.m_oSeen, (std::vector<uint64_t>{0b101, 0b010}));
}

TEST(UpdateBracket, NotifyModeDecidesWhetherAnEmptyBracketNotifies)
{
    TTestNotifier whenFlagged;
    TTestNotifier always(TUpdateNotifyMode::unmAlways);
    TBracketObserver o1(whenFlagged);
    TBracketObserver o2(always);
    whenFlagged.BeginUpdate();
    whenFlagged.EndUpdate();
    always.BeginUpdate();
    always.EndUpdate();
    EXPECT_TRUE(o1.m_oSeen.empty());
    EXPECT_EQ(o2.m_oSeen, (std::vector<uint64_t>{0}));
    // An EndUpdate without a bracket does nothing.
    always.EndUpdate();
    EXPECT_EQ(o2.m_oSeen.size(), 1u);
    EXPECT_FALSE(always.IsUpdating());
}

TEST(UpdateBracket, GuardClosesTheBracketWhenAnExceptionLeavesTheScope)
{
    TTestNotifier n;
    TBracketObserver o(n);
    try {
        TUpdateGuard<TTestNotifier> upd(n);
        n.AddUpdateFlag(TTestUFlag::tufName);
        throw std::runtime_error("write failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(n.IsUpdating());
    EXPECT_EQ(o.m_oSeen, (std::vector<uint64_t>{0b001}));
}

TEST(UpdateBracket, ObserverExceptionReachesTheCodeThatClosedTheBracket)
{
    TTestNotifier n;
    n.AddNotifyHandler(TNotifyEvent(nullptr, [](void*, TSimpleNotifier*) { throw std::runtime_error("observer"); }));
    const auto update = [&] {
        TUpdateGuard<TTestNotifier> upd(n);
        n.AddUpdateFlag(TTestUFlag::tufList);
    };
    EXPECT_THROW(update(), std::runtime_error);
    EXPECT_FALSE(n.IsUpdating());
    EXPECT_FALSE(n.IsDispatching());

    // While another exception is leaving the scope, the observer's is dropped and the first one wins.
    const auto failingUpdate = [&] {
        TUpdateGuard<TTestNotifier> upd(n);
        n.AddUpdateFlag(TTestUFlag::tufList);
        throw std::logic_error("first");
    };
    EXPECT_THROW(failingUpdate(), std::logic_error);
    EXPECT_FALSE(n.IsUpdating());
}

TEST(UpdateBracket, ObserverMayOpenANestedBracket)
{
    TTestNotifier n;
    std::vector<uint64_t> seen;
    struct TCtx
    {
        TTestNotifier* n;
        std::vector<uint64_t>* seen;
    } ctx{&n, &seen};
    n.AddNotifyHandler(TNotifyEvent(&ctx, [](void* p, TSimpleNotifier*) {
        auto* c = static_cast<TCtx*>(p);
        c->seen->push_back(c->n->GetU().ToBits());
        if (c->seen->size() == 1) {
            TUpdateGuard<TTestNotifier> upd(*c->n);
            c->n->AddUpdateFlag(TTestUFlag::tufItem);
        }
    }));
    {
        TUpdateGuard<TTestNotifier> upd(n);
        n.AddUpdateFlag(TTestUFlag::tufName);
    }
    EXPECT_EQ(seen, (std::vector<uint64_t>{0b001, 0b100}));
}

TEST(UpdateBracket, BracketCountsAndPublishes)
{
    TUpdateBracket<TTestUFlag, 3> b;
    EXPECT_FALSE(b.EndUpdate());
    b.BeginUpdate();
    b.BeginUpdate();
    b.AddUpdateFlag(TTestUFlag::tufList);
    EXPECT_EQ(b.UpdateCount(), 2);
    EXPECT_FALSE(b.EndUpdate());
    EXPECT_TRUE(b.Published().IsEmpty());
    EXPECT_TRUE(b.EndUpdate());
    EXPECT_TRUE(b.Published().Contains(TTestUFlag::tufList));
    EXPECT_TRUE(b.Collected().IsEmpty());
}
