/*
 * Checks a single-worker job queue from the outside: tests post jobs from one or more threads and
 * use promises to hold the worker at a known point or to learn that a job was reached. Results are
 * collected in locals that the jobs capture by reference, so the queue must be drained before
 * those locals go away.
 */
#include "BrevantCore/Service/SerialExecutor.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using BrevantCore::SerialExecutor;
using namespace std::chrono_literals;

TEST(SerialExecutorTest, RunsJobsOneAtATimeInPostingOrderOnOneThread)
{
    SerialExecutor executor;
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};

    // Posted from several threads at once; each poster's own jobs must stay in its order.
    std::vector<std::thread> posters;
    for (int poster = 0; poster < 4; ++poster) {
        posters.emplace_back([&, poster] {
            for (int i = 0; i < 50; ++i) {
                // The value is captured by copy because i moves on before the job runs. It encodes
                // both origin and order: 217 is job 17 of poster 2.
                executor.post([&, value = poster * 100 + i] {
                    // fetch_add returns the count from before, so anything but 0 means another job
                    // was still in progress.
                    if (running.fetch_add(1) != 0) {
                        overlapped = true;
                    }
                    {
                        std::lock_guard lock(mutex);
                        order.push_back(value);
                        threads.push_back(std::this_thread::get_id());
                    }
                    running.fetch_sub(1);
                });
            }
        });
    }
    for (auto& poster : posters) {
        poster.join();
    }
    // Drains the queue before the vectors are read without the lock. The jobs also refer to locals
    // declared after the executor, which would be destroyed before its destructor ran.
    executor.shutdown();

    // Four posters with 50 jobs each. This has to hold before front() is called below.
    ASSERT_EQ(order.size(), 200u);
    EXPECT_FALSE(overlapped);
    for (const auto id : threads) {
        EXPECT_EQ(id, threads.front());
    }
    EXPECT_NE(threads.front(), std::this_thread::get_id());
    for (int poster = 0; poster < 4; ++poster) {
        // Below the smallest value, 0, so the first job of poster 0 passes too.
        int last = -1;
        for (const int value : order) {
            if (value / 100 == poster) {
                EXPECT_GT(value, last);
                last = value;
            }
        }
    }
}

TEST(SerialExecutorTest, SubmitHandsTheResultToTheCompletionOnTheWorker)
{
    SerialExecutor executor;
    std::promise<std::pair<std::string, std::thread::id>> done;
    std::thread::id workThread;
    executor.submit<std::string>(
        [&] {
            workThread = std::this_thread::get_id();
            return std::string("result");
        },
        [&](std::string value) {
            done.set_value({value, std::this_thread::get_id()});
        });

    auto future = done.get_future();
    // Stops the test here if the completion never comes, since get() would then block forever.
    ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
    const auto [value, completionThread] = future.get();
    EXPECT_EQ(value, "result");
    EXPECT_EQ(completionThread, workThread);
}

TEST(SerialExecutorTest, RunningSinceTellsWhenTheJobInProgressBeganAndNothingWhileIdle)
{
    SerialExecutor executor;
    EXPECT_FALSE(executor.runningSince());
    // The first promise tells the test that the job is running, the second keeps it running while
    // runningSince() is read.
    std::promise<void> started;
    std::promise<void> release;
    const auto before = std::chrono::steady_clock::now();
    executor.post([&] {
        started.set_value();
        release.get_future().wait();
    });
    // A throwing job ends its run like any other.
    executor.post([] { throw std::runtime_error("job failed"); });
    started.get_future().wait();
    const auto since = executor.runningSince();
    ASSERT_TRUE(since);
    EXPECT_GE(*since, before);
    EXPECT_LE(*since, std::chrono::steady_clock::now());
    release.set_value();
    // Queued behind the throwing job, so reaching it shows that the worker got past the exception.
    std::promise<void> last;
    executor.post([&] { last.set_value(); });
    last.get_future().wait();
    // The last job's promise is set from inside it: idle is seen once it has returned.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (executor.runningSince() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_FALSE(executor.runningSince());
}

TEST(SerialExecutorTest, AThrowingJobDoesNotStopTheWorker)
{
    SerialExecutor executor;
    std::promise<void> after;
    executor.post([] { throw std::runtime_error("job failed"); });
    // An int is not a std::exception, so a handler for that type alone would let it escape the
    // worker.
    executor.post([] { throw 42; });
    executor.post([&] { after.set_value(); });
    EXPECT_EQ(after.get_future().wait_for(10s), std::future_status::ready);
}

TEST(SerialExecutorTest, ShutdownRunsQueuedJobsThenRefusesNewOnes)
{
    std::atomic<int> ran{0};
    std::promise<void> gate;
    // A shared future can be copied into the job, which keeps the lambda copyable; a plain future
    // could only be moved.
    auto gateOpen = gate.get_future().share();
    {
        SerialExecutor executor;
        // The first job holds the worker so that the others are still queued at shutdown.
        executor.post([gateOpen] { gateOpen.wait(); });
        for (int i = 0; i < 5; ++i) {
            executor.post([&] { ++ran; });
        }
        // The gate needs its own thread because shutdown() holds this one until the queue is
        // drained. The delay lets shutdown() begin while the five jobs still wait.
        std::thread opener([&] {
            std::this_thread::sleep_for(50ms);
            gate.set_value();
        });
        executor.shutdown();
        opener.join();
        EXPECT_EQ(ran, 5);

        // Refused without an exception: the count stays at 5.
        executor.post([&] { ++ran; });
        executor.shutdown(); // a second call is harmless
        EXPECT_EQ(ran, 5);
    } // and so is the destructor's
    EXPECT_EQ(ran, 5);
}

TEST(SerialExecutorTest, DestructorDrainsTheQueue)
{
    std::atomic<int> ran{0};
    {
        SerialExecutor executor;
        for (int i = 0; i < 20; ++i) {
            executor.post([&] {
                // Slows the jobs so that some are likely still queued when the scope ends.
                std::this_thread::sleep_for(1ms);
                ++ran;
            });
        }
    }
    EXPECT_EQ(ran, 20);
}

TEST(SerialExecutorTest, ShutdownFromInsideAJobDoesNotDeadlock)
{
    std::atomic<int> ran{0};
    SerialExecutor executor;
    std::promise<void> done;
    std::promise<void> bothPosted;
    auto posted = bothPosted.get_future();
    // The first job waits until the second is queued, so the shutdown it asks for has a
    // queued job to drain.
    executor.post([&] {
        posted.wait();
        // Runs on the worker itself, which cannot wait for its own end.
        executor.shutdown();
        ++ran;
    });
    executor.post([&] {
        ++ran;
        done.set_value();
    });
    bothPosted.set_value();
    EXPECT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
    // The second job sets the promise, and the first may not have counted itself yet. This call
    // waits for both before the total is read.
    executor.shutdown();
    EXPECT_EQ(ran, 2);
}

} // namespace
