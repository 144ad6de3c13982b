// Where the welcome dialog sends users for help and feedback.
export const communityLinks = Object.freeze({
  chatGroupNumber: '863517204',
  chatGroupInviteUrl: 'https://orvane.app/community/qq',
  issueTrackerUrl: 'https://orvane.app/feedback'
})
