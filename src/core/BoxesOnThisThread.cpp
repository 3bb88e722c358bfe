/*
 * Links the living scopes of a thread into a stack that Note walks from the innermost outward.
 * Scopes must end in reverse order of creation, on the thread that made them, as local variables
 * do.
 */
#include "core/BoxesOnThisThread.h"

namespace {

thread_local TBoxesOnThisThread* innermost = nullptr;

} // namespace

TBoxesOnThisThread::TBoxesOnThisThread() : outer_(innermost) {
    innermost = this;
}

TBoxesOnThisThread::~TBoxesOnThisThread() {
    innermost = outer_;
}

void TBoxesOnThisThread::Note(const QString& Text) {
    for (TBoxesOnThisThread* scope = innermost; scope; scope = scope->outer_)
        scope->texts_ << Text;
}
