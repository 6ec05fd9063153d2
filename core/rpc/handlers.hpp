#pragma once

// The bodies of the methods whose modules have landed, by the names that the method list gives
// them. Each group of methods declares its bodies in a header of its own, included here.

#include "core/rpc/account_bodies.hpp"
#include "core/rpc/account_settings_bodies.hpp"
#include "core/rpc/call_bodies.hpp"
#include "core/rpc/client_bodies.hpp"
#include "core/rpc/emoji_pack_bodies.hpp"
#include "core/rpc/encryption_bodies.hpp"
#include "core/rpc/getters.hpp"
#include "core/rpc/login_bodies.hpp"
#include "core/rpc/notification_bodies.hpp"
#include "core/rpc/profile_bodies.hpp"
#include "core/rpc/room_admin_bodies.hpp"
#include "core/rpc/room_bodies.hpp"
#include "core/rpc/room_create_bodies.hpp"
#include "core/rpc/room_event_bodies.hpp"
#include "core/rpc/room_list_bodies.hpp"
#include "core/rpc/sending_bodies.hpp"
#include "core/rpc/space_section_bodies.hpp"
#include "core/rpc/subscriptions.hpp"
#include "core/rpc/timeline_bodies.hpp"
#include "core/rpc/verification_bodies.hpp"
