#pragma once
// A real realm with the interpreter installed and a host job queue the test
// runs by turns, and script functions over hand-made bodies.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "korva/korva_vm/builtins/promise_jobs.h"
#include "korva/korva_vm/interpreter/tests/code_builder.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/realm/tests/realm_fixture.h"

namespace korva {

struct RealmJobsFixture : RealmFixture {
    std::vector<Job> jobs;
    // The code blocks made, so that a test can fill constants afterwards.
    std::vector<std::shared_ptr<bytecode::ExecutableCode>> blocks;

    void SetUp() override {
        install_interpreter(agent);
        agent.host_hooks.data = this;
        agent.host_hooks.enqueue_promise_job = [](void* data, const Job& job) {
            static_cast<RealmJobsFixture*>(data)->jobs.push_back(job);
        };
    }

    // Runs the jobs queued so far (one turn); the jobs they queue wait.
    void turn() {
        std::vector<Job> now = std::move(jobs);
        jobs.clear();
        for (const Job& j : now) ASSERT_TRUE(run_job(agent, j));
    }
    void drain() {
        for (int i = 0; i < 20 && !jobs.empty(); ++i) turn();
        ASSERT_TRUE(jobs.empty());
    }

    // A strict script function of the realm with the body (body kind 1
    // async, 2 generator, 3 async generator).
    Value script_function(const testing_code::Code& body, std::vector<Value> constants,
                          uint8_t body_kind) {
        testing_code::CodeTables tables;
        tables.constants = std::move(constants);
        std::shared_ptr<bytecode::ExecutableCode> block;
        uint32_t exe = testing_code::install_code(agent, body.bytes, std::move(tables), &block);
        blocks.push_back(block);
        return testing_code::script_function(
            agent, exe, EnvironmentIndex::global(record().global_environment), realm, 0, body_kind);
    }
};

}  // namespace korva
