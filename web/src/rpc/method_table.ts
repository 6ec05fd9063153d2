/** The core's whole remote surface as the page declares it: every method of every class, in
 * the order of the core's method tables. The proxies, the result decoding and the event
 * decoding all follow from this one table.
 *
 * - `self`: the method runs on a live object (false: it is called with no target).
 * - `args`: how many positional arguments the page passes (a listener counts as one);
 *   `optional`: how many of the last ones the core reads as absent when they are null.
 * - `use`: `call` (a promise of the result), `watch` (a subscription; the callback is the last
 *   argument), `accessor` (read from the object's props, no call), `create` (makes a new core
 *   object with no target) or `filter` (the room-list filter, addressed by listener id).
 * - `result`: where the result carries a live object (its class) or bytes; every other result
 *   is plain JSON and is never searched for wire markers.
 * - `events`: where a watch's events carry a live object; other events are plain JSON.
 * - `subscription`: the kind of subscription a watch returns when it is not the plain one. */

export const CLASS_NAMES = [
  'HalvorClient',
  'PendingLogin',
  'QrLoginControl',
  'RoomTimeline',
  'VerificationFlow',
  'CallSession',
] as const;

/** A class whose live objects the page holds as proxies. */
export type ClassName = (typeof CLASS_NAMES)[number];

export type MethodUse = 'call' | 'watch' | 'accessor' | 'create' | 'filter';

export interface MethodDecl {
  readonly class: ClassName | 'RoomListSubscription';
  readonly method: string;
  readonly self: boolean;
  readonly args: number;
  readonly optional?: number;
  readonly use: MethodUse;
  readonly result?: ClassName | 'bytes';
  readonly events?: ClassName;
  readonly subscription?: 'roomList';
}

export const METHOD_TABLE = [
  // HalvorClient, methods of the client group
  { class: 'HalvorClient', method: 'session', self: true, args: 0, use: 'accessor' },
  { class: 'HalvorClient', method: 'userId', self: true, args: 0, use: 'accessor' },
  { class: 'HalvorClient', method: 'startSync', self: true, args: 0, use: 'call' },
  { class: 'HalvorClient', method: 'stopSync', self: true, args: 0, use: 'call' },
  { class: 'HalvorClient', method: 'watchSyncState', self: true, args: 1, use: 'watch' },
  { class: 'HalvorClient', method: 'watchLoadState', self: true, args: 1, use: 'watch' },
  { class: 'HalvorClient', method: 'cachedAccountData', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'adoptSession', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'watchRooms', self: true, args: 2, use: 'watch', subscription: 'roomList' },
  { class: 'HalvorClient', method: 'watchSpaces', self: true, args: 1, use: 'watch' },
  { class: 'HalvorClient', method: 'spaceChildren', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'join', self: true, args: 2, optional: 1, use: 'call' },
  { class: 'HalvorClient', method: 'leave', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'acceptInvite', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'declineInvite', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'inviteInfo', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'createRoom', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'startDm', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'invite', self: true, args: 2, use: 'call' },
  { class: 'HalvorClient', method: 'setFavourite', self: true, args: 2, use: 'call' },
  { class: 'HalvorClient', method: 'setMarkedUnread', self: true, args: 2, use: 'call' },
  { class: 'HalvorClient', method: 'roomDetails', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'watchRoomDetails', self: true, args: 2, use: 'watch' },
  { class: 'HalvorClient', method: 'members', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'kick', self: true, args: 3, optional: 1, use: 'call' },
  { class: 'HalvorClient', method: 'ban', self: true, args: 3, optional: 1, use: 'call' },
  { class: 'HalvorClient', method: 'setRoomName', self: true, args: 2, use: 'call' },
  { class: 'HalvorClient', method: 'setRoomTopic', self: true, args: 2, use: 'call' },
  { class: 'HalvorClient', method: 'searchPublicRooms', self: true, args: 3, optional: 2, use: 'call' },
  { class: 'HalvorClient', method: 'searchUsers', self: true, args: 2, optional: 1, use: 'call' },
  { class: 'HalvorClient', method: 'timelineOf', self: true, args: 2, use: 'call', result: 'RoomTimeline' },
  { class: 'HalvorClient', method: 'timeline', self: true, args: 1, use: 'call', result: 'RoomTimeline' },
  { class: 'HalvorClient', method: 'media', self: true, args: 3, optional: 2, use: 'call', result: 'bytes' },
  { class: 'HalvorClient', method: 'thumbnail', self: true, args: 4, optional: 1, use: 'call', result: 'bytes' },
  { class: 'HalvorClient', method: 'sniffMimeType', self: false, args: 1, use: 'call' },
  // HalvorClient, methods of the client account group
  { class: 'HalvorClient', method: 'userProfile', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'ownProfile', self: true, args: 0, use: 'call' },
  { class: 'HalvorClient', method: 'presence', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'setDisplayName', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'setAvatar', self: true, args: 2, use: 'call' },
  { class: 'HalvorClient', method: 'removeAvatar', self: true, args: 0, use: 'call' },
  { class: 'HalvorClient', method: 'setCustomStatus', self: true, args: 3, use: 'call' },
  { class: 'HalvorClient', method: 'clearCustomStatus', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'setPresence', self: true, args: 2, optional: 1, use: 'call' },
  { class: 'HalvorClient', method: 'presenceSupported', self: true, args: 0, use: 'call' },
  { class: 'HalvorClient', method: 'ignoreUser', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'unignoreUser', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'setPowerLevel', self: true, args: 3, use: 'call' },
  { class: 'HalvorClient', method: 'notificationPrefs', self: true, args: 0, use: 'call' },
  { class: 'HalvorClient', method: 'setDefaultNotificationMode', self: true, args: 2, use: 'call' },
  { class: 'HalvorClient', method: 'setMentionRule', self: true, args: 2, use: 'call' },
  { class: 'HalvorClient', method: 'addNotificationKeyword', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'removeNotificationKeyword', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'roomNotificationMode', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'setRoomNotificationMode', self: true, args: 2, optional: 1, use: 'call' },
  { class: 'HalvorClient', method: 'accountData', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'setAccountData', self: true, args: 2, use: 'call' },
  { class: 'HalvorClient', method: 'accountDataTypes', self: true, args: 0, use: 'call' },
  { class: 'HalvorClient', method: 'changePasswordWithAuth', self: true, args: 2, optional: 1, use: 'call' },
  { class: 'HalvorClient', method: 'deactivateAccountWithAuth', self: true, args: 2, optional: 1, use: 'call' },
  { class: 'HalvorClient', method: 'deleteDevicesWithAuth', self: true, args: 2, optional: 1, use: 'call' },
  { class: 'HalvorClient', method: 'addEmailWithAuth', self: true, args: 4, optional: 2, use: 'call' },
  { class: 'HalvorClient', method: 'deviceManagementUrl', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'wellKnownHomeserverUrl', self: true, args: 0, use: 'call' },
  { class: 'HalvorClient', method: 'keyBackupExistsOnServer', self: true, args: 0, use: 'call' },
  { class: 'HalvorClient', method: 'watchOwnDevices', self: true, args: 1, use: 'watch' },
  { class: 'HalvorClient', method: 'searchMessages', self: true, args: 2, optional: 1, use: 'call' },
  { class: 'HalvorClient', method: 'emojiPacks', self: true, args: 1, optional: 1, use: 'call' },
  { class: 'HalvorClient', method: 'widgets', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'watchWidgets', self: true, args: 2, use: 'watch' },
  { class: 'HalvorClient', method: 'setWidget', self: true, args: 4, use: 'call' },
  { class: 'HalvorClient', method: 'removeWidget', self: true, args: 2, use: 'call' },
  { class: 'HalvorClient', method: 'widgetUrl', self: true, args: 4, use: 'call' },
  // HalvorClient, methods of the client rooms group
  { class: 'HalvorClient', method: 'roomSettings', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'localRoomSettings', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'unreadMentions', self: true, args: 2, use: 'call' },
  { class: 'HalvorClient', method: 'watchAllSpaces', self: true, args: 1, use: 'watch' },
  { class: 'HalvorClient', method: 'spaceHierarchy', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'watchRoomAccountData', self: true, args: 2, use: 'watch' },
  { class: 'HalvorClient', method: 'canSetProfileField', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'recentUserMessages', self: true, args: 2, use: 'call' },
  { class: 'HalvorClient', method: 'redactEvents', self: true, args: 3, optional: 1, use: 'call' },
  { class: 'HalvorClient', method: 'setJoinRule', self: true, args: 3, use: 'call' },
  { class: 'HalvorClient', method: 'setHistoryVisibility', self: true, args: 2, use: 'call' },
  { class: 'HalvorClient', method: 'setGuestAccess', self: true, args: 2, use: 'call' },
  { class: 'HalvorClient', method: 'setPublished', self: true, args: 2, use: 'call' },
  { class: 'HalvorClient', method: 'enableEncryption', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'setRoomAvatar', self: true, args: 3, use: 'call' },
  { class: 'HalvorClient', method: 'removeRoomAvatar', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'addRoomAlias', self: true, args: 2, use: 'call' },
  { class: 'HalvorClient', method: 'removeRoomAlias', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'setCanonicalAlias', self: true, args: 3, use: 'call' },
  { class: 'HalvorClient', method: 'setPowerLevels', self: true, args: 2, use: 'call' },
  { class: 'HalvorClient', method: 'upgradeRoom', self: true, args: 2, use: 'call' },
  { class: 'HalvorClient', method: 'serverCapabilities', self: true, args: 0, use: 'call' },
  { class: 'HalvorClient', method: 'membersInState', self: true, args: 2, use: 'call' },
  { class: 'HalvorClient', method: 'unban', self: true, args: 3, optional: 1, use: 'call' },
  { class: 'HalvorClient', method: 'acceptKnock', self: true, args: 2, use: 'call' },
  { class: 'HalvorClient', method: 'rejectKnock', self: true, args: 3, optional: 1, use: 'call' },
  { class: 'HalvorClient', method: 'knock', self: true, args: 3, use: 'call' },
  { class: 'HalvorClient', method: 'reportEvent', self: true, args: 3, optional: 1, use: 'call' },
  { class: 'HalvorClient', method: 'reportRoom', self: true, args: 2, use: 'call' },
  { class: 'HalvorClient', method: 'stateEvent', self: true, args: 3, use: 'call' },
  { class: 'HalvorClient', method: 'stateEventsOfType', self: true, args: 2, use: 'call' },
  { class: 'HalvorClient', method: 'setStateEvent', self: true, args: 4, use: 'call' },
  { class: 'HalvorClient', method: 'sendEvent', self: true, args: 3, use: 'call' },
  { class: 'HalvorClient', method: 'uploadMedia', self: true, args: 2, use: 'call' },
  { class: 'HalvorClient', method: 'eventSource', self: true, args: 2, use: 'call' },
  { class: 'HalvorClient', method: 'forwardEvent', self: true, args: 3, use: 'call' },
  { class: 'HalvorClient', method: 'emailAddresses', self: true, args: 0, use: 'call' },
  { class: 'HalvorClient', method: 'requestEmailToken', self: true, args: 3, use: 'call' },
  { class: 'HalvorClient', method: 'removeEmail', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'profileField', self: true, args: 2, use: 'call' },
  { class: 'HalvorClient', method: 'setProfileField', self: true, args: 2, use: 'call' },
  { class: 'HalvorClient', method: 'deleteProfileField', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'banner', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'setBanner', self: true, args: 2, optional: 2, use: 'call' },
  // HalvorClient, methods of the client extras group
  { class: 'HalvorClient', method: 'grantLoginWithQr', self: true, args: 3, use: 'call' },
  { class: 'HalvorClient', method: 'spaceGraph', self: true, args: 0, use: 'call' },
  { class: 'HalvorClient', method: 'watchAccountData', self: true, args: 2, use: 'watch' },
  { class: 'HalvorClient', method: 'roomTags', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'setFavouriteOrder', self: true, args: 2, optional: 1, use: 'call' },
  { class: 'HalvorClient', method: 'watchRoomSections', self: true, args: 1, use: 'watch' },
  { class: 'HalvorClient', method: 'createRoomSection', self: true, args: 2, use: 'call' },
  { class: 'HalvorClient', method: 'renameRoomSection', self: true, args: 2, use: 'call' },
  { class: 'HalvorClient', method: 'setRoomSectionOrder', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'deleteRoomSection', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'setRoomSection', self: true, args: 2, optional: 1, use: 'call' },
  { class: 'HalvorClient', method: 'roomAccountData', self: true, args: 2, use: 'call' },
  { class: 'HalvorClient', method: 'setRoomAccountData', self: true, args: 3, use: 'call' },
  { class: 'HalvorClient', method: 'resolveAlias', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'watchStateChanges', self: true, args: 1, use: 'watch' },
  { class: 'HalvorClient', method: 'serverFeatures', self: true, args: 0, use: 'call' },
  { class: 'HalvorClient', method: 'uploadEncryptedMedia', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'rtcServiceUrl', self: true, args: 0, use: 'call' },
  { class: 'HalvorClient', method: 'rtcSupported', self: true, args: 0, use: 'call' },
  { class: 'HalvorClient', method: 'callMembers', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'watchCallMembers', self: true, args: 2, use: 'watch' },
  { class: 'HalvorClient', method: 'sfuConfig', self: true, args: 2, use: 'call' },
  { class: 'HalvorClient', method: 'joinCall', self: true, args: 4, optional: 1, use: 'call', result: 'CallSession' },
  { class: 'HalvorClient', method: 'watchIncomingCalls', self: true, args: 1, use: 'watch' },
  { class: 'HalvorClient', method: 'declineCall', self: true, args: 2, use: 'call' },
  { class: 'HalvorClient', method: 'watchNotifications', self: true, args: 1, use: 'watch' },
  { class: 'HalvorClient', method: 'logout', self: true, args: 0, use: 'call' },
  // HalvorClient, methods of the client security group
  { class: 'HalvorClient', method: 'watchSession', self: true, args: 1, use: 'watch' },
  { class: 'HalvorClient', method: 'accountManagementUrl', self: true, args: 0, use: 'call' },
  { class: 'HalvorClient', method: 'encryptionStatus', self: true, args: 0, use: 'call' },
  { class: 'HalvorClient', method: 'watchEncryptionStatus', self: true, args: 1, use: 'watch' },
  { class: 'HalvorClient', method: 'enableRecovery', self: true, args: 0, use: 'call' },
  { class: 'HalvorClient', method: 'resetRecoveryKey', self: true, args: 0, use: 'call' },
  { class: 'HalvorClient', method: 'recover', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'requestSelfVerification', self: true, args: 0, use: 'call', result: 'VerificationFlow' },
  { class: 'HalvorClient', method: 'userTrust', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'requestUserVerification', self: true, args: 1, use: 'call', result: 'VerificationFlow' },
  { class: 'HalvorClient', method: 'requestDeviceVerification', self: true, args: 1, use: 'call', result: 'VerificationFlow' },
  { class: 'HalvorClient', method: 'acknowledgeIdentity', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'watchIdentityChanges', self: true, args: 2, use: 'watch' },
  { class: 'HalvorClient', method: 'resetIdentityWithAuth', self: true, args: 2, use: 'call' },
  { class: 'HalvorClient', method: 'cancelIdentityReset', self: true, args: 0, use: 'call' },
  { class: 'HalvorClient', method: 'watchTrustChanges', self: true, args: 1, use: 'watch' },
  { class: 'HalvorClient', method: 'pushRules', self: true, args: 0, use: 'call' },
  { class: 'HalvorClient', method: 'setPushRuleLevel', self: true, args: 3, use: 'call' },
  { class: 'HalvorClient', method: 'urlPreview', self: true, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'threads', self: true, args: 3, optional: 1, use: 'call' },
  { class: 'HalvorClient', method: 'addToSpace', self: true, args: 3, use: 'call' },
  { class: 'HalvorClient', method: 'removeFromSpace', self: true, args: 2, use: 'call' },
  { class: 'HalvorClient', method: 'updateSpaceChild', self: true, args: 5, use: 'call' },
  { class: 'HalvorClient', method: 'publicRoomsPage', self: true, args: 5, optional: 1, use: 'call' },
  { class: 'HalvorClient', method: 'watchVerificationRequests', self: true, args: 1, use: 'watch', events: 'VerificationFlow' },
  { class: 'HalvorClient', method: 'devices', self: true, args: 0, use: 'call' },
  { class: 'HalvorClient', method: 'renameDevice', self: true, args: 2, use: 'call' },
  // HalvorClient, methods of the login group
  { class: 'HalvorClient', method: 'loginPassword', self: false, args: 5, use: 'call', result: 'HalvorClient' },
  { class: 'HalvorClient', method: 'registrationInfo', self: false, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'usernameAvailable', self: false, args: 2, use: 'call' },
  { class: 'HalvorClient', method: 'register', self: false, args: 6, use: 'call', result: 'HalvorClient' },
  { class: 'HalvorClient', method: 'requestPasswordReset', self: false, args: 4, use: 'call' },
  { class: 'HalvorClient', method: 'resetPassword', self: false, args: 5, use: 'call' },
  { class: 'HalvorClient', method: 'loginWithQr', self: false, args: 6, use: 'call', result: 'HalvorClient' },
  { class: 'HalvorClient', method: 'discover', self: false, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'startOAuthLogin', self: false, args: 6, optional: 2, use: 'call', result: 'PendingLogin' },
  { class: 'HalvorClient', method: 'startSsoLogin', self: false, args: 4, optional: 1, use: 'call', result: 'PendingLogin' },
  { class: 'HalvorClient', method: 'logoutSession', self: false, args: 1, use: 'call' },
  { class: 'HalvorClient', method: 'restore', self: false, args: 2, use: 'call', result: 'HalvorClient' },
  // PendingLogin, methods of the login group
  { class: 'PendingLogin', method: 'url', self: true, args: 0, use: 'accessor' },
  { class: 'PendingLogin', method: 'finish', self: true, args: 2, use: 'call', result: 'HalvorClient' },
  { class: 'PendingLogin', method: 'abort', self: true, args: 0, use: 'call' },
  // QrLoginControl, methods of the login group
  { class: 'QrLoginControl', method: 'new', self: false, args: 0, use: 'create', result: 'QrLoginControl' },
  { class: 'QrLoginControl', method: 'sendCheckCode', self: true, args: 1, use: 'call' },
  { class: 'QrLoginControl', method: 'confirm', self: true, args: 0, use: 'call' },
  { class: 'QrLoginControl', method: 'cancel', self: true, args: 0, use: 'call' },
  // RoomTimeline, methods of the timeline group
  { class: 'RoomTimeline', method: 'watch', self: true, args: 1, use: 'watch' },
  { class: 'RoomTimeline', method: 'paginateForward', self: true, args: 1, use: 'call' },
  { class: 'RoomTimeline', method: 'paginateBack', self: true, args: 1, use: 'call' },
  { class: 'RoomTimeline', method: 'sendText', self: true, args: 2, optional: 1, use: 'call' },
  { class: 'RoomTimeline', method: 'sendHtml', self: true, args: 3, optional: 1, use: 'call' },
  { class: 'RoomTimeline', method: 'sendSticker', self: true, args: 2, use: 'call' },
  { class: 'RoomTimeline', method: 'editText', self: true, args: 2, use: 'call' },
  { class: 'RoomTimeline', method: 'redact', self: true, args: 2, optional: 1, use: 'call' },
  { class: 'RoomTimeline', method: 'toggleReaction', self: true, args: 2, use: 'call' },
  { class: 'RoomTimeline', method: 'loadReplyDetails', self: true, args: 1, use: 'call' },
  { class: 'RoomTimeline', method: 'sendMessage', self: true, args: 5, optional: 3, use: 'call' },
  { class: 'RoomTimeline', method: 'sendEvent', self: true, args: 2, use: 'call' },
  { class: 'RoomTimeline', method: 'retrySend', self: true, args: 1, use: 'call' },
  { class: 'RoomTimeline', method: 'sendLocation', self: true, args: 3, optional: 1, use: 'call' },
  { class: 'RoomTimeline', method: 'sendFile', self: true, args: 2, use: 'call' },
  { class: 'RoomTimeline', method: 'uploadFile', self: true, args: 3, use: 'call' },
  { class: 'RoomTimeline', method: 'sendUploaded', self: true, args: 1, use: 'call' },
  { class: 'RoomTimeline', method: 'sendPoll', self: true, args: 4, use: 'call' },
  { class: 'RoomTimeline', method: 'vote', self: true, args: 2, use: 'call' },
  { class: 'RoomTimeline', method: 'endPoll', self: true, args: 1, use: 'call' },
  { class: 'RoomTimeline', method: 'pin', self: true, args: 1, use: 'call' },
  { class: 'RoomTimeline', method: 'unpin', self: true, args: 1, use: 'call' },
  { class: 'RoomTimeline', method: 'setTyping', self: true, args: 1, use: 'call' },
  { class: 'RoomTimeline', method: 'watchTyping', self: true, args: 1, use: 'watch' },
  { class: 'RoomTimeline', method: 'markAsRead', self: true, args: 1, optional: 1, use: 'call' },
  // HalvorClient, methods of the timeline group
  { class: 'HalvorClient', method: 'markRoomAsRead', self: true, args: 2, optional: 1, use: 'call' },
  { class: 'HalvorClient', method: 'joinUpgradedRoom', self: true, args: 1, use: 'call' },
  // VerificationFlow, methods of the verification group
  { class: 'VerificationFlow', method: 'otherUserId', self: true, args: 0, use: 'accessor' },
  { class: 'VerificationFlow', method: 'isSelfVerification', self: true, args: 0, use: 'accessor' },
  { class: 'VerificationFlow', method: 'watch', self: true, args: 1, use: 'watch' },
  { class: 'VerificationFlow', method: 'accept', self: true, args: 0, use: 'call' },
  { class: 'VerificationFlow', method: 'startSas', self: true, args: 0, use: 'call' },
  { class: 'VerificationFlow', method: 'acceptSas', self: true, args: 0, use: 'call' },
  { class: 'VerificationFlow', method: 'confirm', self: true, args: 0, use: 'call' },
  { class: 'VerificationFlow', method: 'mismatch', self: true, args: 0, use: 'call' },
  { class: 'VerificationFlow', method: 'cancel', self: true, args: 0, use: 'call' },
  // CallSession, methods of the calls group
  { class: 'CallSession', method: 'roomId', self: true, args: 0, use: 'accessor' },
  { class: 'CallSession', method: 'serviceUrl', self: true, args: 0, use: 'accessor' },
  { class: 'CallSession', method: 'identity', self: true, args: 0, use: 'accessor' },
  { class: 'CallSession', method: 'rang', self: true, args: 0, use: 'accessor' },
  { class: 'CallSession', method: 'sfuConfig', self: true, args: 2, use: 'call' },
  { class: 'CallSession', method: 'encrypted', self: true, args: 0, use: 'call' },
  { class: 'CallSession', method: 'run', self: true, args: 1, use: 'watch' },
  { class: 'CallSession', method: 'leave', self: true, args: 0, use: 'call' },
  { class: 'CallSession', method: 'sendReaction', self: true, args: 2, use: 'call' },
  { class: 'CallSession', method: 'ringAgain', self: true, args: 0, use: 'call' },
  { class: 'CallSession', method: 'setHandRaised', self: true, args: 1, use: 'call' },
  // The room-list filter: answered by the dispatcher itself, on no object
  { class: 'RoomListSubscription', method: 'setFilter', self: false, args: 2, use: 'filter' },
] as const satisfies readonly MethodDecl[];

export type MethodRow = (typeof METHOD_TABLE)[number];

const byWireName = new Map<string, MethodDecl>(
  METHOD_TABLE.map((row) => [`${row.class}.${row.method}`, row]),
);

/** The declaration of a method by its wire name ("Class.method"), if the page knows it. */
export function methodDecl(wireName: string): MethodDecl | undefined {
  return byWireName.get(wireName);
}

/** The wire name of a declared method. */
export function wireName(row: Pick<MethodDecl, 'class' | 'method'>): string {
  return `${row.class}.${row.method}`;
}
