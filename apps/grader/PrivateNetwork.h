#pragma once

#include <string>

namespace ORVEX::grader {

// A network namespace of its own for one graded run: only its loopback, up, and nothing else,
// so its simulator's port can be reached by the programs started in it and by nothing outside
// it, on this machine or another. The calling thread stays in its own network; programs are
// started inside with an Inside guard. Closed (and gone once its programs have ended) on
// destruction. Needs the right to make network namespaces (root, or a user namespace of the
// grader's own).
class PrivateNetwork {
  public:
    PrivateNetwork() = default;
    ~PrivateNetwork();
    PrivateNetwork(const PrivateNetwork&) = delete;
    PrivateNetwork& operator=(const PrivateNetwork&) = delete;

    // For a grader run by an ordinary user: moves the whole process into a user namespace of
    // its own, with the user as root there, so that it may make the runs' namespaces, and a
    // network of its own, so that it may return to it from theirs. Files it writes still
    // belong to the user. Call it while the process has a single thread. False with one line
    // in `error` where user namespaces are not allowed.
    static bool takeUserNamespace(std::string& error);

    // Makes the namespace and brings its loopback up. False with one line in `error`.
    bool create(std::string& error);
    bool created() const { return network_ >= 0; }

    // While it lives, the calling thread (and what it starts) is inside the namespace; it
    // returns to the thread's own network on destruction.
    class Inside {
      public:
        explicit Inside(const PrivateNetwork& network);
        ~Inside();
        Inside(const Inside&) = delete;
        Inside& operator=(const Inside&) = delete;
        bool entered() const { return entered_; }

      private:
        int home_ = -1;
        bool entered_ = false;
    };

  private:
    int network_ = -1;  // the namespace's descriptor
};

}  // namespace ORVEX::grader
