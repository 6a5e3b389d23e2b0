#pragma once

// The player's saved state as the character's scenes see it: the generic part shared by every product.
// The product's own status (TavStatus) adds what is particular to its character. Main thread only.
class CharacterStatus {
public:
    CharacterStatus() = default;
    virtual ~CharacterStatus();

    CharacterStatus(const CharacterStatus&) = delete;
    CharacterStatus& operator=(const CharacterStatus&) = delete;
};
