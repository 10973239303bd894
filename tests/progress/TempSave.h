#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/store/SaveStore.h"

namespace stackfort {

// A real save in a fresh temporary directory; Reopen closes it (committing) and opens it again,
// as a restart of the game would.
class TempSave {
public:
    TempSave() {
        std::string pattern =
            (std::filesystem::path(::testing::TempDir()) / "stackfort-game-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot create a temp directory";
        dir_ = pattern;
        Reopen();
    }
    ~TempSave() {
        store_.reset();
        std::filesystem::remove_all(dir_);
    }
    TempSave(const TempSave&) = delete;
    TempSave& operator=(const TempSave&) = delete;

    SaveStore& store() { return *store_; }
    SaveStore* get() { return store_.get(); }

    void Reopen() {
        store_.reset();
        auto opened = SaveStore::Open(dir_ / "save.db");
        EXPECT_EQ(opened.status, SaveOpenStatus::Ok) << opened.message;
        store_ = std::move(opened.store);
    }

private:
    std::filesystem::path dir_;
    std::unique_ptr<SaveStore> store_;
};

}  // namespace stackfort
