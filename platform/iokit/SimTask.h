#pragma once

// The kernel's view of a simulated user task (internal to the layer).

#include "IOKitTypes.h"

#include <atomic>
#include <string>
#include <sys/types.h>

struct task
{
    uid_t uid = 0;
    std::string name;
};

namespace iokitsim {
namespace detail {
task_t kernelTask();
// Makes `t` the current task of this thread while it lives.
class CurrentTaskScope
{
public:
    explicit CurrentTaskScope(task_t t);
    ~CurrentTaskScope();

private:
    task_t m_previous;
};
} // namespace detail
} // namespace iokitsim
