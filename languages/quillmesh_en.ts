<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>CredentialStore</name>
    <message>
        <source>The desktop&apos;s credential store did not answer in time.</source>
        <translation>The desktop&apos;s credential store did not answer in time.</translation>
    </message>
    <message>
        <source>The desktop&apos;s credential store refused the request: %1</source>
        <translation>The desktop&apos;s credential store refused the request: %1</translation>
    </message>
</context>
<context>
    <name>IconCache</name>
    <message>
        <source>Incomplete file</source>
        <translation>Incomplete file</translation>
    </message>
</context>
<context>
    <name>KAbstractSharedItemModel</name>
    <message>
        <source>${FULLPRODUCTNAME}</source>
        <translation>${FULLPRODUCTNAME}</translation>
    </message>
    <message>
        <source>If you delete %1, you will &lt;b&gt;not&lt;/b&gt; be able to recover it.</source>
        <translation>If you delete %1, you will &lt;b&gt;not&lt;/b&gt; be able to recover it.</translation>
    </message>
    <message>
        <source>Are you sure you want to delete it ?</source>
        <translation>Are you sure you want to delete it?</translation>
    </message>
    <message>
        <source>If you delete these %1 elements, you will &lt;b&gt;not&lt;/b&gt; be able to recover them.</source>
        <translation>If you delete these %1 items, you will &lt;b&gt;not&lt;/b&gt; be able to recover them.</translation>
    </message>
    <message>
        <source>Are you sure you want to delete selected elements ?</source>
        <translation>Are you sure you want to delete the selected items?</translation>
    </message>
    <message>
        <source>Are you sure you want to unshare %1 ?</source>
        <translation>Are you sure you want to unshare %1?</translation>
    </message>
    <message>
        <source>Are you sure you want to unshare these %1 shared folders ?</source>
        <translation>Are you sure you want to unshare these %1 shared folders?</translation>
    </message>
    <message>
        <source>Nothing was uploaded: an upload takes at most %L1 files, and folders at most %L2 levels deep.</source>
        <translation>Nothing was uploaded: an upload takes at most %L1 files, and folders at most %L2 levels deep.</translation>
    </message>
</context>
<context>
    <name>KActionList</name>
    <message>
        <source>Quit</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Open ${PRODUCTNAME}</source>
        <translation>Open ${PRODUCTNAME}</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>Open with shell</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Go to his location</source>
        <translation>Go to its location</translation>
    </message>
    <message>
        <source>Share on Facebook</source>
        <translation>Share on Facebook</translation>
    </message>
    <message>
        <source>Parent folder</source>
        <translation>Parent folder</translation>
    </message>
    <message>
        <source>Browse folder</source>
        <translation>Browse folder</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>Customize</translation>
    </message>
    <message>
        <source>Start download</source>
        <translation>Start download</translation>
    </message>
    <message>
        <source>Modify shared folder</source>
        <translation>Modify shared folder</translation>
    </message>
    <message>
        <source>Set as folder thumbnail</source>
        <translation>Set as folder thumbnail</translation>
    </message>
    <message>
        <source>Unshare folder</source>
        <translation>Unshare folder</translation>
    </message>
    <message>
        <source>Rename my device</source>
        <translation>Rename my device</translation>
    </message>
    <message>
        <source>Share new folder</source>
        <translation>Share a new folder</translation>
    </message>
    <message>
        <source>Create new directory</source>
        <translation>Create a new directory</translation>
    </message>
    <message>
        <source>Upload files</source>
        <translation>Upload files</translation>
    </message>
    <message>
        <source>Pause upload</source>
        <translation>Pause upload</translation>
    </message>
    <message>
        <source>Resume upload</source>
        <translation>Resume upload</translation>
    </message>
    <message>
        <source>Delete upload</source>
        <translation>Delete upload</translation>
    </message>
    <message>
        <source>Pause download</source>
        <translation>Pause download</translation>
    </message>
    <message>
        <source>Resume download</source>
        <translation>Resume download</translation>
    </message>
    <message>
        <source>Delete download</source>
        <translation>Delete download</translation>
    </message>
    <message>
        <source>Play download</source>
        <translation>Play download</translation>
    </message>
    <message>
        <source>Upload now</source>
        <translation>Upload now</translation>
    </message>
    <message>
        <source>Shutdown computer when transfer is completed</source>
        <translation>Shut down the computer when the transfers are complete</translation>
    </message>
    <message>
        <source>Cancel shutdown</source>
        <translation>Cancel shutdown</translation>
    </message>
    <message>
        <source>Pause transfers</source>
        <translation>Pause transfers</translation>
    </message>
    <message>
        <source>Resume transfers</source>
        <translation>Resume transfers</translation>
    </message>
    <message>
        <source>Delete transfers</source>
        <translation>Delete transfers</translation>
    </message>
    <message>
        <source>Add new contact into the category</source>
        <translation>Add a new contact to the category</translation>
    </message>
    <message>
        <source>Edit category</source>
        <translation>Edit category</translation>
    </message>
    <message>
        <source>Delete category</source>
        <translation>Delete category</translation>
    </message>
    <message>
        <source>Accept all invitations</source>
        <translation>Accept all invitations</translation>
    </message>
    <message>
        <source>Refuse all invitations</source>
        <translation>Refuse all invitations</translation>
    </message>
    <message>
        <source>Add new contact into the community</source>
        <translation>Add a new contact to the community</translation>
    </message>
    <message>
        <source>Edit community</source>
        <translation>Edit community</translation>
    </message>
    <message>
        <source>Delete community</source>
        <translation>Delete community</translation>
    </message>
    <message>
        <source>Leave community</source>
        <translation>Leave community</translation>
    </message>
    <message>
        <source>Cancel invitation</source>
        <translation>Cancel invitation</translation>
    </message>
    <message>
        <source>View user</source>
        <translation>View user</translation>
    </message>
    <message>
        <source>Browse folders</source>
        <translation>Browse folders</translation>
    </message>
    <message>
        <source>Send message</source>
        <translation>Send message</translation>
    </message>
    <message>
        <source>Edit my profile</source>
        <translation>Edit my profile</translation>
    </message>
    <message>
        <source>Edit my message</source>
        <translation>Edit my message</translation>
    </message>
    <message>
        <source>Rename user</source>
        <translation>Rename user</translation>
    </message>
    <message>
        <source>Edit note</source>
        <translation>Edit note</translation>
    </message>
    <message>
        <source>Delete user</source>
        <translation>Delete user</translation>
    </message>
    <message>
        <source>Accept invitation</source>
        <translation>Accept invitation</translation>
    </message>
    <message>
        <source>Refuse invitation</source>
        <translation>Refuse invitation</translation>
    </message>
    <message>
        <source>Cancel banishment</source>
        <translation>Unblock user</translation>
    </message>
    <message>
        <source>Remove invitation</source>
        <translation>Remove invitation</translation>
    </message>
    <message>
        <source>Invite again the user</source>
        <translation>Invite the user again</translation>
    </message>
    <message>
        <source>Modify the invitation</source>
        <translation>Modify the invitation</translation>
    </message>
    <message>
        <source>Accept invitations</source>
        <translation>Accept invitations</translation>
    </message>
    <message>
        <source>Refuse invitations</source>
        <translation>Refuse invitations</translation>
    </message>
    <message>
        <source>Delete users</source>
        <translation>Delete users</translation>
    </message>
    <message>
        <source>Downloads</source>
        <translation>Downloads</translation>
    </message>
    <message>
        <source>Show downloads folder with explorer</source>
        <translation>Open the downloads folder</translation>
    </message>
</context>
<context>
    <name>KChat</name>
    <message>
        <source>Bell received</source>
        <translation>Bell received</translation>
    </message>
    <message>
        <source>%1 have accepted the request to recommend you to her users.</source>
        <translation>%1 has accepted the request to recommend you to her users.</translation>
    </message>
    <message>
        <source>%1 have accepted the request to recommend you to his users.</source>
        <translation>%1 has accepted the request to recommend you to his users.</translation>
    </message>
    <message>
        <source>You have accepted the request to recommend her to your users.</source>
        <translation>You have accepted the request to recommend her to your users.</translation>
    </message>
    <message>
        <source>You have accepted the request to recommend him to your users.</source>
        <translation>You have accepted the request to recommend him to your users.</translation>
    </message>
    <message>
        <source>No user connected.</source>
        <translation>No user connected.</translation>
    </message>
    <message>
        <source>I recommend you to invite %1. ;-)</source>
        <translation>I recommend that you invite %1. ;-)</translation>
    </message>
</context>
<context>
    <name>KCmdChangeStatusText</name>
    <message>
        <source>Status message (WIP)</source>
        <translation>Status message</translation>
    </message>
    <message>
        <source>Enter your status message</source>
        <translation>Enter your status message</translation>
    </message>
    <message>
        <source>Status message</source>
        <translation>Status message</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Notes</translation>
    </message>
    <message>
        <source>Enter a comment on the user</source>
        <translation>Enter a comment on the user</translation>
    </message>
</context>
<context>
    <name>KCmdDeleteObjects</name>
    <message>
        <source>You will delete </source>
        <translation>You will delete </translation>
    </message>
    <message>
        <source>%1 from your blocked list. If you want this user to be a part of your network again, you &apos;ll have to invite him again</source>
        <translation>%1 from your blocked list. If you want this user to be part of your network again, you will have to invite them again</translation>
    </message>
    <message>
        <source>the user %1</source>
        <translation>the user %1</translation>
    </message>
    <message>
        <source>Bann user</source>
        <translation>Block user</translation>
    </message>
    <message>
        <source>%1 users from your blocked list. If you want theses users to be a part of your network again, you&apos;ll have to invite them again</source>
        <translation>%1 users from your blocked list. If you want these users to be part of your network again, you will have to invite them again</translation>
    </message>
    <message>
        <source>%1 users</source>
        <translation>%1 users</translation>
    </message>
    <message>
        <source>Bann users</source>
        <translation>Block users</translation>
    </message>
    <message>
        <source> and </source>
        <translation> and </translation>
    </message>
    <message>
        <source>the group %1</source>
        <translation>the group %1</translation>
    </message>
    <message>
        <source>%1 groups</source>
        <translation>%1 groups</translation>
    </message>
    <message>
        <source>Are you sure ?</source>
        <translation>Are you sure?</translation>
    </message>
    <message>
        <source>Deletion of a group</source>
        <translation>Deletion of a group</translation>
    </message>
    <message>
        <source>Deletion of several groups</source>
        <translation>Deletion of several groups</translation>
    </message>
    <message>
        <source>Deletion of a blocked user</source>
        <translation>Deletion of a blocked user</translation>
    </message>
    <message>
        <source>Deletion of a user</source>
        <translation>Deletion of a user</translation>
    </message>
    <message>
        <source>Deletion of several blocked users</source>
        <translation>Deletion of several blocked users</translation>
    </message>
    <message>
        <source>Deletion of several users</source>
        <translation>Deletion of several users</translation>
    </message>
    <message>
        <source>Deletion</source>
        <translation>Deletion</translation>
    </message>
</context>
<context>
    <name>KCmdRenameObject</name>
    <message>
        <source>Surname</source>
        <translation>Nickname</translation>
    </message>
    <message>
        <source>Enter a surname for the user</source>
        <translation>Enter a nickname for the user</translation>
    </message>
</context>
<context>
    <name>KConnectionShare</name>
    <message>
        <source>New folder</source>
        <translation>New folder</translation>
    </message>
</context>
<context>
    <name>KGroup</name>
    <message>
        <source>This name is already used</source>
        <translation>This name is already used</translation>
    </message>
    <message>
        <source>The name should have between 1 and 32 chars.
You can&apos;t use %1.</source>
        <translation>The name must have between 1 and 32 characters.
You cannot use %1.</translation>
    </message>
    <message>
        <source>The password must have between 1 and 16 characters. It can only contains letters, digits or the following characters: -.*_</source>
        <translation>The password must have between 1 and 16 characters. It can only contain letters, digits or the following characters: -.*_</translation>
    </message>
    <message>
        <source>Default group</source>
        <translation>Default group</translation>
    </message>
</context>
<context>
    <name>KGroupChat</name>
    <message>
        <source>Your messages will be sent to all the users of the group %1</source>
        <translation>Your messages will be sent to all the users of the group %1</translation>
    </message>
    <message>
        <source>Your messages will be sent to all the connected users of the group %1</source>
        <translation>Your messages will be sent to all the connected users of the group %1</translation>
    </message>
</context>
<context>
    <name>KNetwork</name>
    <message>
        <source>Do you want to download %1 from %2 ?</source>
        <translation>Do you want to download %1 from %2?</translation>
    </message>
    <message>
        <source>Do you want to invite %1 with this message:&lt;br&gt;%2 ?</source>
        <translation>Do you want to invite %1 with this message:&lt;br&gt;%2?</translation>
    </message>
    <message>
        <source>Do you want to invite %1 ?</source>
        <translation>Do you want to invite %1?</translation>
    </message>
    <message>
        <source>${FULLPRODUCTNAME}</source>
        <translation>${FULLPRODUCTNAME}</translation>
    </message>
    <message>
        <source>The password must have between 6 and 16 characters. It can only contains letters, digits or the following characters: -.*_</source>
        <translation>The password must have between 6 and 16 characters. It can only contain letters, digits or the following characters: -.*_</translation>
    </message>
    <message>
        <source>You cannot invite yourself</source>
        <translation>You cannot invite yourself</translation>
    </message>
    <message>
        <source>You cannot download a file from yourself</source>
        <translation>You cannot download a file from yourself</translation>
    </message>
    <message>
        <source>%1 is already in your network</source>
        <translation>%1 is already in your network</translation>
    </message>
    <message>
        <source>User not found</source>
        <translation>User not found</translation>
    </message>
</context>
<context>
    <name>KNetworkChat</name>
    <message>
        <source>This message could not be delivered to %1:</source>
        <translation>This message could not be delivered to %1:</translation>
    </message>
</context>
<context>
    <name>KNetworkViewDelegate</name>
    <message>
        <source>Invalid input</source>
        <translation>Invalid input</translation>
    </message>
</context>
<context>
    <name>KNetworkViewModel</name>
    <message>
        <source>Unconnected users</source>
        <translation>Offline users</translation>
    </message>
    <message>
        <source>All users</source>
        <translation>All users</translation>
    </message>
    <message>
        <source>Banned users</source>
        <translation>Banned users</translation>
    </message>
    <message>
        <source>Received Invitations</source>
        <translation>Received invitations</translation>
    </message>
    <message>
        <source>Unreachable</source>
        <translation>Unreachable</translation>
    </message>
    <message>
        <source>Connected with my other device</source>
        <translation>Connected with my other device</translation>
    </message>
</context>
<context>
    <name>KObject</name>
    <message>
        <source>Deleting...</source>
        <translation>Deleting...</translation>
    </message>
    <message>
        <source>Renaming...</source>
        <translation>Renaming...</translation>
    </message>
    <message>
        <source>Updating profile...</source>
        <translation>Updating profile...</translation>
    </message>
    <message>
        <source>Updating...</source>
        <translation>Updating...</translation>
    </message>
</context>
<context>
    <name>KObjectValidator</name>
    <message>
        <source>The name cannot contain these characters: %1</source>
        <translation>The name cannot contain these characters: %1</translation>
    </message>
    <message>
        <source>The surname cannot contain these characters: %1</source>
        <translation>The nickname cannot contain these characters: %1</translation>
    </message>
</context>
<context>
    <name>KPublicChat</name>
    <message>
        <source>Your messages will be sent to all your users</source>
        <translation>Your messages will be sent to all your users</translation>
    </message>
    <message>
        <source>Your messages will be sent to all your connected users</source>
        <translation>Your messages will be sent to all your connected users</translation>
    </message>
    <message>
        <source>%1 is writing message</source>
        <translation>%1 is writing a message</translation>
    </message>
    <message>
        <source>%1 are writing message</source>
        <translation>%1 are writing a message</translation>
    </message>
    <message>
        <source>You have asked to all your users to recommend you to their users. Please wait for theirs answers.</source>
        <translation>You have asked all your users to recommend you to their users. Please wait for their answers.</translation>
    </message>
    <message>
        <source>%1 have asked to all her users to recommend you to their users.</source>
        <translation>%1 has asked all her users to recommend her to their users.</translation>
    </message>
    <message>
        <source>%1 have asked to all his users to recommend you to their users.</source>
        <translation>%1 has asked all his users to recommend him to their users.</translation>
    </message>
</context>
<context>
    <name>KSearchItemModel</name>
    <message>
        <source>The search is completed</source>
        <translation>The search is completed</translation>
    </message>
    <message>
        <source>Searching... (Waiting for %1 users result)</source>
        <translation>Searching... (waiting for the results of %1 users)</translation>
    </message>
    <message>
        <source>Searching...(Waiting for %1&apos;s result)</source>
        <translation>Searching... (waiting for the results of %1)</translation>
    </message>
    <message>
        <source>Searching...</source>
        <translation>Searching...</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Modification date</source>
        <translation>Modification date</translation>
    </message>
    <message>
        <source>Rating</source>
        <translation>Rating</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>Location</translation>
    </message>
</context>
<context>
    <name>KSharedCustom</name>
    <message>
        <source>The new picture could not be written to the disk (it may be full), so the picture stays as it was.</source>
        <translation>The new picture could not be written to the disk (it may be full), so the picture stays as it was.</translation>
    </message>
</context>
<context>
    <name>KSharedDirectory</name>
    <message>
        <source>Folder</source>
        <translation>Folder</translation>
    </message>
</context>
<context>
    <name>KSharedFolder</name>
    <message>
        <source>Read only</source>
        <translation>Read only</translation>
    </message>
    <message>
        <source>Read/write</source>
        <translation>Read/write</translation>
    </message>
    <message>
        <source>Full access</source>
        <translation>Full access</translation>
    </message>
    <message>
        <source>Only visible</source>
        <translation>Visible only</translation>
    </message>
    <message>
        <source>Protected by password</source>
        <translation>Protected by password</translation>
    </message>
    <message>
        <source>Shared folder</source>
        <translation>Shared folder</translation>
    </message>
    <message>
        <source>Unlimited</source>
        <translation>Unlimited</translation>
    </message>
</context>
<context>
    <name>KSharedFolderMe</name>
    <message>
        <source>The password of the shared folder %1 is missing from the desktop&apos;s credential store. No password opens the folder until a new one is set.</source>
        <translation>The password of the shared folder %1 is missing from the desktop&apos;s credential store. No password opens the folder until a new one is set.</translation>
    </message>
    <message>
        <source>The password of the shared folder %1 could not be read: %2 No password opens the folder until it can be read or a new one is set.</source>
        <translation>The password of the shared folder %1 could not be read: %2 No password opens the folder until it can be read or a new one is set.</translation>
    </message>
    <message>
        <source>The password of the shared folder %1 could not be kept: %2</source>
        <translation>The password of the shared folder %1 could not be kept: %2</translation>
    </message>
    <message>
        <source>The former password of the shared folder %1 could not be removed: %2</source>
        <translation>The former password of the shared folder %1 could not be removed: %2</translation>
    </message>
    <message>
        <source>The password of the shared folder %1 could not be moved into the desktop&apos;s credential store: %2</source>
        <translation>The password of the shared folder %1 could not be moved into the desktop&apos;s credential store: %2</translation>
    </message>
    <message>
        <source>The settings of the shared folder %1 could not be saved: %2</source>
        <translation>The settings of the shared folder %1 could not be saved: %2</translation>
    </message>
    <message>
        <source>Name must have between 1 and 200 characters</source>
        <translation>The name must have between 1 and 200 characters</translation>
    </message>
    <message>
        <source>The name cannot contain these characters: </source>
        <translation>The name cannot contain these characters: </translation>
    </message>
    <message>
        <source>This name is not allowed</source>
        <translation>This name is not allowed</translation>
    </message>
    <message>
        <source>This name is already used</source>
        <translation>This name is already used</translation>
    </message>
    <message>
        <source>All</source>
        <translation>All</translation>
    </message>
    <message>
        <source>None</source>
        <translation>None</translation>
    </message>
    <message>
        <source> (Available from private area)</source>
        <translation> (Available from private area)</translation>
    </message>
</context>
<context>
    <name>KSharedItem</name>
    <message>
        <source>Renaming...</source>
        <translation>Renaming...</translation>
    </message>
    <message>
        <source>Deleting...</source>
        <translation>Deleting...</translation>
    </message>
    <message>
        <source>(Incomplete)</source>
        <translation>(Incomplete)</translation>
    </message>
    <message>
        <source>Updating content...</source>
        <translation>Updating content...</translation>
    </message>
</context>
<context>
    <name>KSharedItemDelegate</name>
    <message>
        <source>New</source>
        <translation>New</translation>
    </message>
</context>
<context>
    <name>KSharedItemModel</name>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Connection</source>
        <translation>Connection</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Modification date</source>
        <translation>Modification date</translation>
    </message>
    <message>
        <source>Rating</source>
        <translation>Rating</translation>
    </message>
    <message>
        <source>Choose files to upload in %1</source>
        <translation>Choose files to upload in %1</translation>
    </message>
    <message>
        <source>The path doesn&apos;t exist</source>
        <translation>The path doesn&apos;t exist</translation>
    </message>
    <message>
        <source>Updating content...</source>
        <translation>Updating content...</translation>
    </message>
    <message>
        <source>Creating new directory...</source>
        <translation>Creating new directory...</translation>
    </message>
    <message>
        <source>The source path doesn&apos;t exist</source>
        <translation>The source path doesn&apos;t exist</translation>
    </message>
    <message>
        <source>This folder can be written to but is limited at %1</source>
        <translation>This folder can be written to but is limited to %1</translation>
    </message>
    <message>
        <source>This folder can be written to</source>
        <translation>This folder can be written to</translation>
    </message>
    <message>
        <source>This folder is only visible</source>
        <translation>This folder is only visible</translation>
    </message>
    <message>
        <source>This user is not connected</source>
        <translation>This user is not connected</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Disconnected</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>Connected via VPN</source>
        <translation>Connected via VPN</translation>
    </message>
</context>
<context>
    <name>KSharedItemValidator</name>
    <message>
        <source>The name cannot contain these characters: </source>
        <translation>The name cannot contain these characters: </translation>
    </message>
</context>
<context>
    <name>KTrafficDownloadDirectory</name>
    <message>
        <source>%1 (1 file)</source>
        <translation>%1 (1 file)</translation>
    </message>
    <message>
        <source>%1 (%2 files)</source>
        <translation>%1 (%2 files)</translation>
    </message>
    <message numerus="yes">
        <source>%1: %2, and %n other file(s)</source>
        <translation>
            <numerusform>%1: %2, and %n other file</numerusform>
            <numerusform>%1: %2, and %n other files</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>KTrafficDownloadFile</name>
    <message>
        <source>%1/%2 users</source>
        <translation>%1/%2 users</translation>
    </message>
</context>
<context>
    <name>KTrafficItem</name>
    <message>
        <source>User deleted</source>
        <translation>User deleted</translation>
    </message>
    <message>
        <source>Completed</source>
        <translation>Completed</translation>
    </message>
    <message>
        <source>User out of your private network</source>
        <translation>User out of your private network</translation>
    </message>
    <message>
        <source>Queued by %1</source>
        <translation>Queued by %1</translation>
    </message>
    <message>
        <source>Offline user</source>
        <translation>Offline user</translation>
    </message>
    <message>
        <source>Aborted (%1)</source>
        <translation>Aborted (%1)</translation>
    </message>
    <message>
        <source>Aborted</source>
        <translation>Aborted</translation>
    </message>
    <message>
        <source>Queued by me</source>
        <translation>Queued by me</translation>
    </message>
    <message>
        <source>remote</source>
        <translation>remote</translation>
    </message>
    <message>
        <source>Requesting...</source>
        <translation>Requesting...</translation>
    </message>
    <message>
        <source>Preparing...</source>
        <translation>Preparing...</translation>
    </message>
    <message>
        <source>Uploading...</source>
        <translation>Uploading...</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>Downloading...</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>File not found</source>
        <translation>File not found</translation>
    </message>
    <message>
        <source>File modified</source>
        <translation>File modified</translation>
    </message>
    <message>
        <source>File already exists</source>
        <translation>File already exists</translation>
    </message>
    <message>
        <source>Read error</source>
        <translation>Read error</translation>
    </message>
    <message>
        <source>Write error</source>
        <translation>Write error</translation>
    </message>
    <message>
        <source>Protected</source>
        <translation>Protected</translation>
    </message>
    <message>
        <source>Deleted</source>
        <translation>Deleted</translation>
    </message>
    <message>
        <source>Unknown user</source>
        <translation>Unknown user</translation>
    </message>
    <message>
        <source>Destination folder not found</source>
        <translation>Destination folder not found</translation>
    </message>
    <message>
        <source>Access denied</source>
        <translation>Access denied</translation>
    </message>
    <message>
        <source>Quota overflow</source>
        <translation>Quota overflow</translation>
    </message>
    <message>
        <source>Disk full</source>
        <translation>Disk full</translation>
    </message>
    <message>
        <source>Quota reached for %1</source>
        <translation>Quota reached for %1</translation>
    </message>
    <message>
        <source>Quota reached</source>
        <translation>Quota reached</translation>
    </message>
    <message>
        <source>Paused by me</source>
        <translation>Paused by me</translation>
    </message>
    <message>
        <source>Paused by %1</source>
        <translation>Paused by %1</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Paused</translation>
    </message>
    <message>
        <source>Damaged record</source>
        <translation>Damaged record</translation>
    </message>
    <message>
        <source>Files left out</source>
        <translation>Files left out</translation>
    </message>
</context>
<context>
    <name>KTrafficItemDelegate</name>
    <message>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
</context>
<context>
    <name>KTrafficItemModel</name>
    <message>
        <source>Downloads</source>
        <translation>Downloads</translation>
    </message>
    <message>
        <source>Uploads</source>
        <translation>Uploads</translation>
    </message>
    <message>
        <source>Uploads to private area</source>
        <translation>Uploads to private area</translation>
    </message>
    <message>
        <source>Audio/video preview</source>
        <translation>Audio/video preview</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>State</source>
        <translation>State</translation>
    </message>
    <message>
        <source>User</source>
        <translation>User</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>Remaining time</source>
        <translation>Remaining time</translation>
    </message>
    <message>
        <source>Shutdown</source>
        <translation>Shutdown</translation>
    </message>
    <message>
        <source>${FULLPRODUCTNAME}</source>
        <translation>${FULLPRODUCTNAME}</translation>
    </message>
    <message>
        <source>If you delete the transfer, you will not be able to resume it.&lt;br&gt;Are you sure that you want to delete &lt;b&gt;%1&lt;/b&gt; ?</source>
        <translation>If you delete the transfer, you will not be able to resume it.&lt;br&gt;Are you sure that you want to delete &lt;b&gt;%1&lt;/b&gt;?</translation>
    </message>
    <message>
        <source>All transfers</source>
        <translation>All transfers</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>If you delete those %1 transfers, you will not be able to resume them.&lt;br&gt;Are you sure that you want to delete them ?</source>
        <translation>If you delete these %1 transfers, you will not be able to resume them.&lt;br&gt;Are you sure that you want to delete them?</translation>
    </message>
</context>
<context>
    <name>KTranslator</name>
    <message>
        <source>system</source>
        <translation>english</translation>
    </message>
    <message>
        <source>System</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Translator</source>
        <translation>X</translation>
    </message>
    <message>
        <source>en</source>
        <translation>en</translation>
    </message>
    <message>
        <source>Translated by %1</source>
        <translation>Translated by %1</translation>
    </message>
    <message>
        <source>Undefined date</source>
        <translation>Undefined date</translation>
    </message>
    <message>
        <source>today</source>
        <translation>today</translation>
    </message>
    <message>
        <source>yesterday</source>
        <translation>yesterday</translation>
    </message>
    <message>
        <source>the %1</source>
        <translation>%1</translation>
    </message>
    <message>
        <source>monday</source>
        <translation>Monday</translation>
    </message>
    <message>
        <source>tuesday</source>
        <translation>Tuesday</translation>
    </message>
    <message>
        <source>wednesday</source>
        <translation>Wednesday</translation>
    </message>
    <message>
        <source>thursday</source>
        <translation>Thursday</translation>
    </message>
    <message>
        <source>friday</source>
        <translation>Friday</translation>
    </message>
    <message>
        <source>saturday</source>
        <translation>Saturday</translation>
    </message>
    <message>
        <source>sunday</source>
        <translation>Sunday</translation>
    </message>
    <message>
        <source>%1 days</source>
        <translation>%1 days</translation>
    </message>
    <message>
        <source>MM/dd/yyyy hh:mm AP</source>
        <translation>MM/dd/yyyy hh:mm AP</translation>
    </message>
    <message>
        <source>MMMM d, yyyy</source>
        <translation>MMMM d, yyyy</translation>
    </message>
    <message>
        <source>%2 (%1 years)</source>
        <translation>%2 (%1 years)</translation>
    </message>
    <message>
        <source>always</source>
        <translation>always</translation>
    </message>
    <message>
        <source>1 year</source>
        <translation>1 year</translation>
    </message>
    <message>
        <source>%1 years</source>
        <translation>%1 years</translation>
    </message>
    <message>
        <source>1 month</source>
        <translation>1 month</translation>
    </message>
    <message>
        <source>%1 months</source>
        <translation>%1 months</translation>
    </message>
    <message>
        <source>and</source>
        <translation>and</translation>
    </message>
    <message>
        <source>In my network since %1</source>
        <translation>In my network since %1</translation>
    </message>
    <message>
        <source>Invited in my network since %1</source>
        <translation>Invited to my network since %1</translation>
    </message>
    <message>
        <source>User who invites me in his/her network since %1</source>
        <translation>Has been inviting me to their network since %1</translation>
    </message>
    <message>
        <source>Banned from my network</source>
        <translation>Banned from my network</translation>
    </message>
    <message>
        <source>Me</source>
        <translation>Me</translation>
    </message>
    <message>
        <source>Accepted user</source>
        <translation>Accepted user</translation>
    </message>
    <message>
        <source>Invited user</source>
        <translation>Invited user</translation>
    </message>
    <message>
        <source>User who invites me</source>
        <translation>User who invites me</translation>
    </message>
    <message>
        <source>Banned user</source>
        <translation>Banned user</translation>
    </message>
    <message>
        <source>Type of user not found</source>
        <translation>Type of user not found</translation>
    </message>
    <message>
        <source>Unknown user type</source>
        <translation>Unknown user type</translation>
    </message>
    <message>
        <source>You don&apos;t have any invitation to answer</source>
        <translation>You have no invitations to answer</translation>
    </message>
    <message>
        <source>You have 1 invitation waiting to be answered</source>
        <translation>You have 1 invitation waiting to be answered</translation>
    </message>
    <message>
        <source>You have %1 invitations waiting to be answered</source>
        <translation>You have %1 invitations waiting to be answered</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>B</source>
        <translation>B</translation>
    </message>
    <message>
        <source>KB</source>
        <translation>KB</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>MB</translation>
    </message>
    <message>
        <source>GB</source>
        <translation>GB</translation>
    </message>
    <message>
        <source>TB</source>
        <translation>TB</translation>
    </message>
    <message>
        <source>1 file</source>
        <translation>1 file</translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation>%1 files</translation>
    </message>
    <message>
        <source>KB/s</source>
        <translation>KB/s</translation>
    </message>
    <message>
        <source>MB/s</source>
        <translation>MB/s</translation>
    </message>
</context>
<context>
    <name>KUser</name>
    <message>
        <source>This surname is already used for another user</source>
        <translation>This nickname is already used for another user</translation>
    </message>
    <message>
        <source>Surname can&apos;t exeed 32 characters.</source>
        <translation>The nickname cannot exceed 32 characters.</translation>
    </message>
    <message>
        <source>Following characters are forbidden: %1</source>
        <translation>The following characters are not allowed: %1</translation>
    </message>
    <message>
        <source>Male</source>
        <translation>Male</translation>
    </message>
    <message>
        <source>Female</source>
        <translation>Female</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unknown</translation>
    </message>
</context>
<context>
    <name>KUserAccepted</name>
    <message>
        <source>Available</source>
        <translation>Available</translation>
    </message>
    <message>
        <source>Busy</source>
        <translation>Busy</translation>
    </message>
    <message>
        <source>Away</source>
        <translation>Away</translation>
    </message>
    <message>
        <source>Unconnected</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>Connected with my other device</source>
        <translation>Connected with my other device</translation>
    </message>
    <message>
        <source>Unreachable</source>
        <translation>Unreachable</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>Disconnecting...</source>
        <translation>Disconnecting...</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>Connecting...</translation>
    </message>
    <message>
        <source>Last connexion %1</source>
        <translation>Last connection %1</translation>
    </message>
</context>
<context>
    <name>KUserChat</name>
    <message>
        <source>%1 is not connected</source>
        <translation>%1 is not connected</translation>
    </message>
    <message>
        <source>%1 is away</source>
        <translation>%1 is away</translation>
    </message>
    <message>
        <source>%1 is busy</source>
        <translation>%1 is busy</translation>
    </message>
    <message>
        <source>%1 is writing message</source>
        <translation>%1 is writing a message</translation>
    </message>
    <message>
        <source>%1 would like you to recommend to your users to invite her.</source>
        <translation>%1 would like you to recommend to your users that they invite her.</translation>
    </message>
    <message>
        <source>%1 would like you to recommend to your users to invite him.</source>
        <translation>%1 would like you to recommend to your users that they invite him.</translation>
    </message>
    <message>
        <source>You have asked %1 to recommend you to her users. Please wait for hher answer.</source>
        <translation>You have asked %1 to recommend you to her users. Please wait for her answer.</translation>
    </message>
    <message>
        <source>You have asked %1 to recommend you to his users. Please wait for his answer.</source>
        <translation>You have asked %1 to recommend you to his users. Please wait for his answer.</translation>
    </message>
    <message>
        <source>This user is not connected, therefore you can&apos;t use the recommendation with her.</source>
        <translation>This user is not connected, so you cannot use the recommendation with her.</translation>
    </message>
    <message>
        <source>This user is not connected, therefore you can&apos;t use the recommendation with him.</source>
        <translation>This user is not connected, so you cannot use the recommendation with him.</translation>
    </message>
</context>
<context>
    <name>KUserInviteMe</name>
    <message>
        <source>__LOCALIZED__:INVITEBYEMAIL</source>
        <translation>Invitation received by email</translation>
    </message>
    <message>
        <source>__LOCALIZED__:INVITEBYFACEBOOK</source>
        <translation>Invitation received through Facebook</translation>
    </message>
</context>
<context>
    <name>KUserInvited</name>
    <message>
        <source>__LOCALIZED__:INVITEBYEMAIL</source>
        <translation>Invitation sent by email</translation>
    </message>
    <message>
        <source>__LOCALIZED__:INVITEBYFACEBOOK</source>
        <translation>Invitation sent through Facebook</translation>
    </message>
    <message>
        <source>Invited on %1</source>
        <translation>Invited on %1</translation>
    </message>
</context>
<context>
    <name>KUserMe</name>
    <message>
        <source>Connected</source>
        <translation>Connected</translation>
    </message>
</context>
<context>
    <name>KUserModel</name>
    <message>
        <source>Your user</source>
        <translation>You</translation>
    </message>
    <message>
        <source>User into your network</source>
        <translation>User in your network</translation>
    </message>
    <message>
        <source>User who have refused you</source>
        <translation>User who has refused your invitation</translation>
    </message>
    <message>
        <source>User you have invited</source>
        <translation>User you have invited</translation>
    </message>
    <message>
        <source>User who invites you</source>
        <translation>User who invites you</translation>
    </message>
    <message>
        <source>User you have blocked</source>
        <translation>User you have blocked</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Last connection</source>
        <translation>Last connection</translation>
    </message>
</context>
<context>
    <name>KUserSet</name>
    <message numerus="yes">
        <source>%n user(s)</source>
        <translation>
            <numerusform>%n user</numerusform>
            <numerusform>%n users</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>KUserSetModel</name>
    <message>
        <source>Shared folders from %1</source>
        <translation>Shared folders from %1</translation>
    </message>
    <message>
        <source>User</source>
        <translation>User</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>Devices</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Folders</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Size</translation>
    </message>
</context>
<context>
    <name>KViewDelegate</name>
    <message>
        <source>Invalid name</source>
        <translation>Invalid name</translation>
    </message>
</context>
<context>
    <name>Name of the category in the profile</name>
    <message>
        <source>Local information</source>
        <translation>Local information</translation>
    </message>
    <message>
        <source>Private information</source>
        <translation>Private information</translation>
    </message>
    <message>
        <source>Public information</source>
        <translation>Public information</translation>
    </message>
    <message>
        <source>Disponibility</source>
        <translation>Availability</translation>
    </message>
    <message>
        <source>Hashtags</source>
        <translation>Hashtags</translation>
    </message>
    <message>
        <source>Other information</source>
        <translation>Other information</translation>
    </message>
</context>
<context>
    <name>QAbstractFileIconProvider</name>
    <message>
        <source>Drive</source>
        <translation>Drive</translation>
    </message>
    <message>
        <source>Folder</source>
        <comment>All other platforms</comment>
        <translation>Folder</translation>
    </message>
    <message>
        <source>Shortcut</source>
        <comment>All other platforms</comment>
        <translation>Shortcut</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unknown</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>${FULLPRODUCTNAME}</source>
        <translation>${FULLPRODUCTNAME}</translation>
    </message>
    <message>
        <source>The invitation you made has been accepted : </source>
        <translation>The invitation you made has been accepted: </translation>
    </message>
    <message>
        <source>The invitation you made has been accepted.</source>
        <translation>The invitation you made has been accepted.</translation>
    </message>
    <message>
        <source>${PRODUCTNAME} Downloads</source>
        <translation>${PRODUCTNAME} Downloads</translation>
    </message>
    <message>
        <source>Search results for &quot;%1&quot;</source>
        <translation>Search results for &quot;%1&quot;</translation>
    </message>
    <message numerus="yes">
        <source>%n connected user(s)</source>
        <translation>
            <numerusform>%n connected user</numerusform>
            <numerusform>%n connected users</numerusform>
        </translation>
    </message>
    <message>
        <source>Download: %1</source>
        <translation>Download: %1</translation>
    </message>
    <message>
        <source>, Upload: %1</source>
        <translation>, Upload: %1</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>Connecting...</translation>
    </message>
    <message>
        <source>Disconnecting...</source>
        <translation>Disconnecting...</translation>
    </message>
    <message>
        <source>New private message</source>
        <translation>New private message</translation>
    </message>
    <message>
        <source>New public message</source>
        <translation>New public message</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Disconnected</translation>
    </message>
    <message>
        <source>Phone %1</source>
        <translation>Phone %1</translation>
    </message>
    <message>
        <source>Computer %1</source>
        <translation>Computer %1</translation>
    </message>
</context>
<context>
    <name>WAnswerInvitations</name>
    <message>
        <source>Message (Optionnal)</source>
        <translation>Message (optional)</translation>
    </message>
    <message>
        <source>Destination group</source>
        <translation>Destination group</translation>
    </message>
    <message>
        <source>Accept invitations</source>
        <translation>Accept invitations</translation>
    </message>
    <message>
        <source>Accept invitation</source>
        <translation>Accept invitation</translation>
    </message>
    <message>
        <source>Block users</source>
        <translation>Block users</translation>
    </message>
    <message>
        <source>Block user</source>
        <translation>Block user</translation>
    </message>
    <message>
        <source>Refuse invitations</source>
        <translation>Refuse invitations</translation>
    </message>
    <message>
        <source>Refuse invitation</source>
        <translation>Refuse invitation</translation>
    </message>
    <message>
        <source>Join a message to your answer</source>
        <translation>Add a message to your answer</translation>
    </message>
    <message>
        <source>Sending answers</source>
        <translation>Sending answers</translation>
    </message>
    <message>
        <source>Sending answer</source>
        <translation>Sending answer</translation>
    </message>
    <message>
        <source>You have reached your user limit. You cannot have any more user.</source>
        <translation>You have reached your user limit. You cannot have any more users.</translation>
    </message>
    <message>
        <source>At least one user has reached his/her user limit. He/She cannot have any more user.</source>
        <translation>At least one user has reached their user limit and cannot have any more users.</translation>
    </message>
    <message>
        <source>This user has reached his/her user limit. He/She cannot have any more user.</source>
        <translation>This user has reached their user limit and cannot have any more users.</translation>
    </message>
</context>
<context>
    <name>WAvatar</name>
    <message>
        <source>Drop a picture</source>
        <translation>Drop a picture</translation>
    </message>
    <message>
        <source>Cannot update the avatar</source>
        <translation>Cannot update the avatar</translation>
    </message>
    <message>
        <source>Modify my avatar</source>
        <translation>Modify my avatar</translation>
    </message>
</context>
<context>
    <name>WChangePasswd</name>
    <message>
        <source>Current password</source>
        <translation>Current password</translation>
    </message>
    <message>
        <source>New password</source>
        <translation>New password</translation>
    </message>
    <message>
        <source>Confirm the new password</source>
        <translation>Confirm the new password</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Modify your password</source>
        <translation>Modify your password</translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation>Invalid password</translation>
    </message>
    <message>
        <source>The password must have between 6 and 16 characters. It can only has latin characters, figures or the following characters: .-*_</source>
        <translation>The password must have between 6 and 16 characters. It can only have Latin letters, digits or the following characters: .-*_</translation>
    </message>
    <message>
        <source>Empty field</source>
        <translation>Empty field</translation>
    </message>
    <message>
        <source>You must fill that field to change your password</source>
        <translation>You must fill that field to change your password</translation>
    </message>
    <message>
        <source>The password confirmation is different.</source>
        <translation>The password confirmation is different.</translation>
    </message>
    <message>
        <source>Updating password...</source>
        <translation>Updating password...</translation>
    </message>
    <message>
        <source>The password you precised doesn&apos;t match.</source>
        <translation>The current password you entered is wrong.</translation>
    </message>
    <message>
        <source>Your password has been successfully changed</source>
        <translation>Your password has been successfully changed</translation>
    </message>
</context>
<context>
    <name>WChangeValidationEmail</name>
    <message>
        <source>A new validation email for the username %1 will be send. You will have to read it for validating the new email address.</source>
        <translation>A new validation email for the username %1 will be sent. Read it to validate the new email address.</translation>
    </message>
    <message>
        <source>If you prefer to contact us...</source>
        <translation>If you prefer to contact us...</translation>
    </message>
    <message>
        <source>Your password</source>
        <translation>Your password</translation>
    </message>
    <message>
        <source>New email address</source>
        <translation>New email address</translation>
    </message>
    <message>
        <source>Validation email</source>
        <translation>Validation email</translation>
    </message>
    <message>
        <source>Enter your password and the new email</source>
        <translation>Enter your password and the new email</translation>
    </message>
    <message>
        <source>Updating email address...</source>
        <translation>Updating email address...</translation>
    </message>
    <message>
        <source>Validation email just sent to you. You should receive it soon.</source>
        <translation>A validation email has just been sent to you. You should receive it soon.</translation>
    </message>
</context>
<context>
    <name>WChat</name>
    <message>
        <source>Force the messages to be sent to offline users</source>
        <translation>Force the messages to be sent to offline users</translation>
    </message>
    <message>
        <source>Bell</source>
        <translation>Bell</translation>
    </message>
    <message>
        <source>Delete history</source>
        <translation>Delete history</translation>
    </message>
    <message>
        <source>Make me turn</source>
        <translation>Recommend me</translation>
    </message>
    <message>
        <source>Report a bug with this chat</source>
        <translation>Report a bug with this chat</translation>
    </message>
    <message>
        <source>Chat history</source>
        <translation>Chat history</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>Making me turn sends a message to %1 asking him/her to tell their contacts to invite you</source>
        <translation>Sends a message to %1 asking them to tell their contacts to invite you</translation>
    </message>
    <message>
        <source>Making me turn sends a message to all the connected contacts asking them to tell their contacts to invite you</source>
        <translation>Sends a message to all the connected contacts asking them to tell their contacts to invite you</translation>
    </message>
    <message>
        <source>Making me turn sends a message to all the contacts of the group &quot;%1&quot; asking them to tell their contacts to invite you</source>
        <translation>Sends a message to all the contacts of the group &quot;%1&quot; asking them to tell their contacts to invite you</translation>
    </message>
    <message>
        <source>for %1</source>
        <translation>for %1</translation>
    </message>
    <message>
        <source>Load full history</source>
        <translation>Load full history</translation>
    </message>
    <message>
        <source>Bell sent</source>
        <translation>Bell sent</translation>
    </message>
    <message>
        <source>Explain the error. Your explanation is sent to the developers with the size of this chat&apos;s history; the messages themselves stay on this computer.</source>
        <translation>Explain the error. Your explanation is sent to the developers with the size of this chat&apos;s history; the messages themselves stay on this computer.</translation>
    </message>
    <message>
        <source>%1 recommends that I invite you</source>
        <translation>%1 recommends that I invite you</translation>
    </message>
    <message>
        <source>Invalid user</source>
        <translation>Invalid user</translation>
    </message>
    <message>
        <source>You can&apos;t recommend a user that is not in your network anymore</source>
        <translation>You can&apos;t recommend a user that is not in your network anymore</translation>
    </message>
    <message>
        <source>Recommendation confirmation</source>
        <translation>Recommendation confirmation</translation>
    </message>
    <message>
        <source>Are you sure you want to recommend %1 to your contacts ?</source>
        <translation>Are you sure you want to recommend %1 to your contacts?</translation>
    </message>
    <message>
        <source>You are about to send a message to all your connected users to suggest them to invite %1. Once the message is sent, there is no way for you to cancel this operation.</source>
        <translation>You are about to send a message to all your connected users suggesting that they invite %1. Once the message is sent, there is no way for you to cancel this operation.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; isn&apos;t in your network.&lt;br&gt;&lt;br&gt;Do you want to invite him ?</source>
        <translation>&apos;%1&apos; isn&apos;t in your network.&lt;br&gt;&lt;br&gt;Do you want to invite them?</translation>
    </message>
    <message>
        <source>Message too long</source>
        <translation>Message too long</translation>
    </message>
    <message>
        <source>This message is too long to be sent. Shorten it, or send it in several parts.</source>
        <translation>This message is too long to be sent. Shorten it, or send it in several parts.</translation>
    </message>
</context>
<context>
    <name>WChatOptions</name>
    <message>
        <source>Chat</source>
        <translation>Chat</translation>
    </message>
    <message>
        <source>Modify your chat settings</source>
        <translation>Modify your chat settings</translation>
    </message>
    <message>
        <source>All Chats</source>
        <translation>All chats</translation>
    </message>
    <message>
        <source>Display smileys</source>
        <translation>Display smileys</translation>
    </message>
    <message>
        <source>Display custom smileys</source>
        <translation>Display custom smileys</translation>
    </message>
    <message>
        <source>Public Chat</source>
        <translation>Public chat</translation>
    </message>
    <message>
        <source>User Private Chat</source>
        <translation>Private chats</translation>
    </message>
    <message>
        <source>Play sound when a new message incomes</source>
        <translation>Play a sound when a new message comes in</translation>
    </message>
    <message>
        <source>Play the file</source>
        <translation>Play the file</translation>
    </message>
    <message>
        <source>Choose the alert sound</source>
        <translation>Choose the alert sound</translation>
    </message>
    <message>
        <source>Blink the window when a new message incomes</source>
        <translation>Blink the window when a new message comes in</translation>
    </message>
    <message>
        <source>Show a notification when a new message comes</source>
        <translation>Show a notification when a new message comes in</translation>
    </message>
    <message>
        <source>Clear public history</source>
        <translation>Clear public history</translation>
    </message>
    <message>
        <source>Clear all user histories</source>
        <translation>Clear all private histories</translation>
    </message>
    <message>
        <source>Select a file to be played when an incoming public message incomes</source>
        <translation>Select a file to be played when a public message comes in</translation>
    </message>
    <message>
        <source>Select a file to be played when an incoming private message incomes</source>
        <translation>Select a file to be played when a private message comes in</translation>
    </message>
    <message>
        <source>Sound Files (*.wav)</source>
        <translation>Sound files (*.wav)</translation>
    </message>
</context>
<context>
    <name>WChatShortcut</name>
    <message>
        <source>Shortcuts</source>
        <translation>Shortcuts</translation>
    </message>
    <message>
        <source>Type in the shortcut for this picture</source>
        <translation>Type in the shortcut for this picture</translation>
    </message>
    <message>
        <source>&amp;Key sequence :</source>
        <translation>&amp;Key sequence:</translation>
    </message>
    <message>
        <source>Invalid sequence</source>
        <translation>Invalid sequence</translation>
    </message>
    <message>
        <source>This key sequence is already used. Please use another key sequence.</source>
        <translation>This key sequence is already used. Please use another key sequence.</translation>
    </message>
</context>
<context>
    <name>WChatShortcuts</name>
    <message>
        <source>Add picture...</source>
        <translation>Add picture...</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Shortcuts</source>
        <translation>Shortcuts</translation>
    </message>
    <message>
        <source>Select a shortcut to be inserted</source>
        <translation>Select a shortcut to be inserted</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Invalid sequence</source>
        <translation>Invalid sequence</translation>
    </message>
    <message>
        <source>The key sequence is too long.</source>
        <translation>The key sequence is too long.</translation>
    </message>
    <message>
        <source>The key sequence is already used.</source>
        <translation>The key sequence is already used.</translation>
    </message>
    <message>
        <source>Pictures (</source>
        <translation>Pictures (</translation>
    </message>
    <message>
        <source>Choose picture for the new shortcut</source>
        <translation>Choose picture for the new shortcut</translation>
    </message>
    <message>
        <source>seq001</source>
        <translation>seq001</translation>
    </message>
    <message>
        <source>seq%1</source>
        <translation>seq%1</translation>
    </message>
</context>
<context>
    <name>WChatTextEdit</name>
    <message>
        <source>Go to the last message</source>
        <translation>Go to the last message</translation>
    </message>
    <message>
        <source>Reading history...</source>
        <translation>Reading history...</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>modify shortcut...</source>
        <translation>Modify shortcut...</translation>
    </message>
    <message>
        <source>Create new shortcut...</source>
        <translation>Create a new shortcut...</translation>
    </message>
</context>
<context>
    <name>WChatTextInput</name>
    <message>
        <source>Send</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Message</translation>
    </message>
</context>
<context>
    <name>WChooseSharedFolders</name>
    <message>
        <source>All shared folders</source>
        <translation>All shared folders</translation>
    </message>
</context>
<context>
    <name>WCloseNetwork</name>
    <message>
        <source>Disconnection</source>
        <translation>Disconnection</translation>
    </message>
    <message>
        <source>Disconnecting...</source>
        <translation>Disconnecting...</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Disconnected</translation>
    </message>
</context>
<context>
    <name>WColorButton</name>
    <message>
        <source>Text color (%1)</source>
        <translation>Text color (%1)</translation>
    </message>
    <message>
        <source>Text color</source>
        <translation>Text color</translation>
    </message>
</context>
<context>
    <name>WCountDown</name>
    <message>
        <source>Computer Shutdown</source>
        <translation>Computer shutdown</translation>
    </message>
    <message>
        <source>Shutdown of the computer planned</source>
        <translation>Computer shutdown scheduled</translation>
    </message>
    <message>
        <source>You computer will shutdown in %1 seconds</source>
        <translation>Your computer will shut down in %1 seconds</translation>
    </message>
</context>
<context>
    <name>WCreateDownloads</name>
    <message>
        <source>Directories request</source>
        <translation>Directory request</translation>
    </message>
    <message>
        <source>No files</source>
        <translation>No files</translation>
    </message>
    <message>
        <source>Requesting directories...</source>
        <translation>Requesting directories...</translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation>%1 files</translation>
    </message>
    <message>
        <source>Creating downloads...</source>
        <translation>Creating downloads...</translation>
    </message>
    <message>
        <source>Downloads created</source>
        <translation>Downloads created</translation>
    </message>
    <message>
        <source>%1 (being downloaded already into %2)</source>
        <translation>%1 (being downloaded already into %2)</translation>
    </message>
    <message>
        <source>%1 (it cannot be written there)</source>
        <translation>%1 (it cannot be written there)</translation>
    </message>
    <message>
        <source>Left out of the folders: %1</source>
        <translation>Left out of the folders: %1</translation>
    </message>
</context>
<context>
    <name>WCreateUser</name>
    <message>
        <source>If you already have an username, please go to connection</source>
        <translation>If you already have a username, sign in instead</translation>
    </message>
    <message>
        <source>Send me the important news of ${PRODUCTNAME}</source>
        <translation>Send me the important news from ${PRODUCTNAME}</translation>
    </message>
    <message>
        <source>Consult our privacy statement</source>
        <translation>Consult our privacy statement</translation>
    </message>
    <message>
        <source>Choose your username</source>
        <translation>Choose your username</translation>
    </message>
    <message>
        <source>Choose your password</source>
        <translation>Choose your password</translation>
    </message>
    <message>
        <source>Confirm your password</source>
        <translation>Confirm your password</translation>
    </message>
    <message>
        <source>Enter your email address</source>
        <translation>Enter your email address</translation>
    </message>
    <message>
        <source>Confirm email address</source>
        <translation>Confirm email address</translation>
    </message>
    <message>
        <source>User creation</source>
        <translation>User creation</translation>
    </message>
    <message>
        <source>Create a new user</source>
        <translation>Create a new user</translation>
    </message>
    <message>
        <source>Invalid user</source>
        <translation>Invalid user</translation>
    </message>
    <message>
        <source>The user name must have between 6 and 16 characters. It can only has latin characters, figures or the following characters: .-*_</source>
        <translation>The user name must have between 6 and 16 characters. It can only have Latin letters, digits or the following characters: .-*_</translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation>Invalid password</translation>
    </message>
    <message>
        <source>The password must have between 6 and 16 characters. It can only has latin characters, figures or the following characters: .-*_</source>
        <translation>The password must have between 6 and 16 characters. It can only have Latin letters, digits or the following characters: .-*_</translation>
    </message>
    <message>
        <source>The password and the password confirmation are different.</source>
        <translation>The password and the password confirmation are different.</translation>
    </message>
    <message>
        <source>Invalid email address</source>
        <translation>Invalid email address</translation>
    </message>
    <message>
        <source>The email address must have the following format : &apos;x@y.z&apos; and contain at most 64 characters.</source>
        <translation>The email address must have the following format: &apos;x@y.z&apos; and contain at most 64 characters.</translation>
    </message>
    <message>
        <source>The email and the email confirmation are different.</source>
        <translation>The email and the email confirmation are different.</translation>
    </message>
    <message>
        <source>Creating user...</source>
        <translation>Creating user...</translation>
    </message>
    <message>
        <source>Congratulations! Your user is now created.</source>
        <translation>Congratulations! Your user has been created.</translation>
    </message>
    <message>
        <source>You should received an email in a few minutes.</source>
        <translation>You should receive an email in a few minutes.</translation>
    </message>
</context>
<context>
    <name>WDebugDialog</name>
    <message>
        <source>If you have difficulties launching Quillmesh, you can try the following buttons.</source>
        <translation>If you have difficulties launching Quillmesh, you can try the following buttons.</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>
Clean up the chat history (%1 ko, %2 files)

</source>
        <translation>
Clean up the chat history (%1 KB, %2 files)

</translation>
    </message>
    <message>
        <source>
Reset shared folders (%1 ko, %2 files)
 You will have to reconfigure them later
</source>
        <translation>
Reset shared folders (%1 KB, %2 files)
 You will have to set them up again later
</translation>
    </message>
    <message>
        <source>
Remove downloading files (%1 files)
 All your currently transferring files will be deleted.
 You will have to restart them from the start
</source>
        <translation>
Remove the files being downloaded (%1 files)
 All the files being transferred will be deleted.
 You will have to start them again from the beginning
</translation>
    </message>
    <message>
        <source>
Move reception folder
 Your current reception folder will be backed up
 and an empty one will be used
</source>
        <translation>
Move the download folder
 Your current download folder will be kept as a backup
 and an empty one will be used
</translation>
    </message>
    <message>
        <source>These folders are left alone:</source>
        <translation>These folders are left alone:</translation>
    </message>
    <message>
        <source>These folders will be deleted with everything in them:</source>
        <translation>These folders will be deleted with everything in them:</translation>
    </message>
    <message>
        <source>These folders will be renamed and kept as a backup:</source>
        <translation>These folders will be renamed and kept as a backup:</translation>
    </message>
    <message>
        <source>These files will be deleted:</source>
        <translation>These files will be deleted:</translation>
    </message>
    <message>
        <source>These folders will be renamed and kept as a backup, and an empty folder made in their place:</source>
        <translation>These folders will be renamed and kept as a backup, and an empty folder made in their place:</translation>
    </message>
</context>
<context>
    <name>WEditNotifications</name>
    <message>
        <source>You can be notified for some events from outside of ${PRODUCTNAME}</source>
        <translation>You can be notified of some events outside of ${PRODUCTNAME}</translation>
    </message>
    <message>
        <source>You will be notified by email</source>
        <translation>You will be notified by email</translation>
    </message>
    <message>
        <source>Events</source>
        <translation>Events</translation>
    </message>
    <message>
        <source>Notification by email</source>
        <translation>Notification by email</translation>
    </message>
    <message>
        <source>User invites you</source>
        <translation>User invites you</translation>
    </message>
    <message>
        <source>You will be notified when a user send you an invitation on ${PRODUCTNAME}</source>
        <translation>You will be notified when a user sends you an invitation on ${PRODUCTNAME}</translation>
    </message>
    <message>
        <source>User has accepted your invitation</source>
        <translation>User has accepted your invitation</translation>
    </message>
    <message>
        <source>You will be notified when someone accepts your invitation</source>
        <translation>You will be notified when someone accepts your invitation</translation>
    </message>
    <message>
        <source>You have received an offline message</source>
        <translation>You have received an offline message</translation>
    </message>
    <message>
        <source>You will be notified when someone sends you an offline message</source>
        <translation>You will be notified when someone sends you an offline message</translation>
    </message>
    <message>
        <source>Send me the important news from ${PRODUCTNAME}</source>
        <translation>Send me the important news from ${PRODUCTNAME}</translation>
    </message>
    <message>
        <source>You will be notified of maintenance, discounts and special offers, important news from ${PRODUCTNAME}...</source>
        <translation>You will be notified of maintenance, discounts and special offers, important news from ${PRODUCTNAME}...</translation>
    </message>
</context>
<context>
    <name>WError</name>
    <message>
        <source>Invalid user</source>
        <translation>Invalid user</translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation>Invalid password</translation>
    </message>
    <message>
        <source>Invalid emails</source>
        <translation>Invalid emails</translation>
    </message>
    <message>
        <source>Invalid name</source>
        <translation>Invalid name</translation>
    </message>
    <message>
        <source>Invalid zarve</source>
        <translation>Invalid community</translation>
    </message>
    <message>
        <source>No results</source>
        <translation>No results</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>The TCP port is already used by another application</source>
        <translation>The TCP port is already used by another application</translation>
    </message>
    <message>
        <source>The servers did not respond</source>
        <translation>The servers did not respond</translation>
    </message>
    <message>
        <source>You need last version</source>
        <translation>You need the latest version</translation>
    </message>
    <message>
        <source>&lt;p style=&apos;font-weight:bold&apos;&gt;The port is closed!&lt;/p&gt;&lt;p&gt;A router, or your firewall is bloking direct connections. To fix this problem, you have two solutions : &lt;/p&gt;&lt;ul&gt;&lt;li&gt;Use the automatic mode.&lt;/li&gt;&lt;li&gt;Configure your internet connection, or add a rule into your firewall.&lt;/li&gt;&lt;/ul&gt;&lt;p&gt;Use the help button for more informations.&lt;/p&gt;</source>
        <translation>&lt;p style=&apos;font-weight:bold&apos;&gt;The port is closed!&lt;/p&gt;&lt;p&gt;A router or your firewall is blocking direct connections. To fix this problem, you have two solutions:&lt;/p&gt;&lt;ul&gt;&lt;li&gt;Use the automatic mode.&lt;/li&gt;&lt;li&gt;Configure your internet connection, or add a rule to your firewall.&lt;/li&gt;&lt;/ul&gt;&lt;p&gt;Use the Help button for more information.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>This username doesn&apos;t exist</source>
        <translation>This username doesn&apos;t exist</translation>
    </message>
    <message>
        <source>User suspended</source>
        <translation>User suspended</translation>
    </message>
    <message>
        <source>The password is wrong</source>
        <translation>The password is wrong</translation>
    </message>
    <message>
        <source>The address %1 has not been validated.&lt;br&gt;&lt;br&gt;Do you want to change this email address ?</source>
        <translation>The address %1 has not been validated.&lt;br&gt;&lt;br&gt;Do you want to change this email address?</translation>
    </message>
    <message>
        <source>User has not email. You must contact us for retrieving password</source>
        <translation>This user has no email address. Please contact us to retrieve the password</translation>
    </message>
    <message>
        <source>You cannot create more zarves</source>
        <translation>You cannot create more communities</translation>
    </message>
    <message>
        <source>You cannot have more users</source>
        <translation>You cannot have more users</translation>
    </message>
    <message>
        <source>Too much emails</source>
        <translation>Too many email addresses</translation>
    </message>
    <message>
        <source>Avatar is too large</source>
        <translation>Avatar is too large</translation>
    </message>
    <message>
        <source>This name is already used</source>
        <translation>This name is already used</translation>
    </message>
    <message>
        <source>This zarve doesn&apos;t exist</source>
        <translation>This community doesn&apos;t exist</translation>
    </message>
    <message>
        <source>No user matches the specified request</source>
        <translation>No user matches the specified request</translation>
    </message>
    <message>
        <source>${FULLPRODUCTNAME}</source>
        <translation>${FULLPRODUCTNAME}</translation>
    </message>
    <message>
        <source>Cannot open</source>
        <translation>Cannot open</translation>
    </message>
    <message>
        <source>No program of this desktop can open %1.</source>
        <translation>No program of this desktop can open %1.</translation>
    </message>
</context>
<context>
    <name>WFolders</name>
    <message>
        <source>Folders</source>
        <translation>Folders</translation>
    </message>
    <message>
        <source>Search files</source>
        <translation>Search files</translation>
    </message>
    <message>
        <source>Invalid filter</source>
        <translation>Invalid filter</translation>
    </message>
    <message>
        <source>Filters cannot contains the following caracters: </source>
        <translation>Filters cannot contain the following characters: </translation>
    </message>
</context>
<context>
    <name>WGeneralOptions</name>
    <message>
        <source>General</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Modify your general settings</source>
        <translation>Modify your general settings</translation>
    </message>
    <message>
        <source>Launch ${PRODUCTNAME} at startup</source>
        <translation>Launch ${PRODUCTNAME} at startup</translation>
    </message>
    <message>
        <source>Small</source>
        <translation>Small</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Large</source>
        <translation>Large</translation>
    </message>
    <message>
        <source>Extra large</source>
        <translation>Extra large</translation>
    </message>
    <message>
        <source>Use the dark mode</source>
        <translation>Use the dark mode</translation>
    </message>
    <message>
        <source>For Quillmesh to take into account your new parameters, you have to quit and relaunch it</source>
        <translation>For Quillmesh to take your new settings into account, you have to quit and restart it</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>&amp;Language</translation>
    </message>
    <message>
        <source>&amp;Font size</source>
        <translation>&amp;Font size</translation>
    </message>
</context>
<context>
    <name>WGroupBox</name>
    <message>
        <source>Visible to: Nobody</source>
        <translation>Visible to: Nobody</translation>
    </message>
    <message>
        <source>Visible to: My users</source>
        <translation>Visible to: My users</translation>
    </message>
    <message>
        <source>Visible to: All</source>
        <translation>Visible to: All</translation>
    </message>
</context>
<context>
    <name>WGroupEdit</name>
    <message>
        <source>category</source>
        <translation>category</translation>
    </message>
    <message>
        <source>Category name:</source>
        <translation>Category name:</translation>
    </message>
    <message>
        <source>Invitation pass:</source>
        <translation>Invitation pass:</translation>
    </message>
    <message>
        <source>If you add an invitation pass, you will automatically accept invitations which include this text.&lt;br&gt;&lt;br&gt;For example: If you choose &lt;b&gt;welcome&lt;/b&gt; as the invitation pass, when you&apos;ll receive an invitation with the text &lt;b&gt;welcome&lt;/b&gt;, ${PRODUCTNAME} will automatically accept this invitation and put it in your %1.</source>
        <translation>If you add an invitation pass, you will automatically accept invitations which include this text.&lt;br&gt;&lt;br&gt;For example: if you choose &lt;b&gt;welcome&lt;/b&gt; as the invitation pass, when you receive an invitation with the text &lt;b&gt;welcome&lt;/b&gt;, ${PRODUCTNAME} will automatically accept this invitation and put the user in your %1.</translation>
    </message>
    <message>
        <source>Main</source>
        <translation>Main</translation>
    </message>
    <message>
        <source>Invitations</source>
        <translation>Invitations</translation>
    </message>
    <message>
        <source>Category: %1</source>
        <translation>Category: %1</translation>
    </message>
    <message>
        <source>New %1</source>
        <translation>New %1</translation>
    </message>
    <message>
        <source>Describe your %1</source>
        <translation>Describe your %1</translation>
    </message>
    <message>
        <source>Invalid name</source>
        <translation>Invalid name</translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation>Invalid password</translation>
    </message>
    <message>
        <source>Creating category...</source>
        <translation>Creating category...</translation>
    </message>
    <message>
        <source>Updating category...</source>
        <translation>Updating category...</translation>
    </message>
</context>
<context>
    <name>WGroupList</name>
    <message>
        <source>All groups</source>
        <translation>All groups</translation>
    </message>
    <message>
        <source>(My devices)</source>
        <translation>(My devices)</translation>
    </message>
</context>
<context>
    <name>WGroupProfile</name>
    <message>
        <source>Private information</source>
        <translation>Private information</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Creation date:</source>
        <translation>Creation date:</translation>
    </message>
    <message>
        <source>User number:</source>
        <translation>Number of users:</translation>
    </message>
    <message>
        <source>Has password:</source>
        <translation>Has password:</translation>
    </message>
    <message>
        <source>Shared folders</source>
        <translation>Shared folders</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
</context>
<context>
    <name>WInviteUser</name>
    <message>
        <source>User invitation</source>
        <translation>User invitation</translation>
    </message>
    <message>
        <source>Invite</source>
        <translation>Invite</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>WInviteUserEmail</name>
    <message>
        <source>Enter your friends&apos; email addresses (20 adresses maximum, separate each one with a comma), and an optional message.</source>
        <translation>Enter your friends&apos; email addresses (20 addresses at most, separated by commas), and an optional message.</translation>
    </message>
    <message>
        <source>Your friends&apos; email addresses:</source>
        <translation>Your friends&apos; email addresses:</translation>
    </message>
    <message>
        <source>Message (Optionnal):</source>
        <translation>Message (optional):</translation>
    </message>
    <message>
        <source>Localized email text</source>
        <translation>Hello ${EMAIL},&lt;br&gt;&lt;br&gt;${FROM} invites you to join ${HIM} on ${PRODUCTNAME}, a private network where friends share folders with each other and chat, straight from computer to computer.&lt;br&gt;&lt;br&gt;Install ${PRODUCTNAME} and create your account with this e-mail address: the invitation of ${FROM} will be waiting for you, and once you accept it you can browse the folders ${FROM} shares with you.&lt;br&gt;&lt;br&gt;See you soon on ${PRODUCTNAME}!</translation>
    </message>
    <message>
        <source>her</source>
        <translation>her</translation>
    </message>
    <message>
        <source>him</source>
        <translation>him</translation>
    </message>
    <message>
        <source>Message from ${FROM}: ${MESSAGE}&lt;br&gt;&lt;br&gt;</source>
        <translation>Message from ${FROM}: ${MESSAGE}&lt;br&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>Subject: </source>
        <translation>Subject: </translation>
    </message>
    <message>
        <source>${FROM} invites you to check out ${PRODUCTNAME}</source>
        <translation>${FROM} invites you to check out ${PRODUCTNAME}</translation>
    </message>
    <message>
        <source>email</source>
        <translation>email</translation>
    </message>
    <message>
        <source>Sending invitation...</source>
        <translation>Sending invitation...</translation>
    </message>
    <message>
        <source>Sending invitations...</source>
        <translation>Sending invitations...</translation>
    </message>
    <message>
        <source>Invitation sent.</source>
        <translation>Invitation sent.</translation>
    </message>
</context>
<context>
    <name>WInviteUserName</name>
    <message>
        <source>Enter the name of your friend</source>
        <translation>Enter the name of your friend</translation>
    </message>
    <message>
        <source>Only search users connected during the last 7 days</source>
        <translation>Only search users connected during the last 7 days</translation>
    </message>
    <message>
        <source>Only search users using your theme: %1</source>
        <translation>Only search users of your community: %1</translation>
    </message>
    <message>
        <source>Only search users with the same software language: %1</source>
        <translation>Only search users with the same software language: %1</translation>
    </message>
    <message>
        <source>A user name or a #hashtag:</source>
        <translation>A user name or a #hashtag:</translation>
    </message>
    <message>
        <source>Searching %1...</source>
        <translation>Searching %1...</translation>
    </message>
    <message>
        <source>Searching users...</source>
        <translation>Searching users...</translation>
    </message>
</context>
<context>
    <name>WInviteUserUsers</name>
    <message>
        <source>Select users you want to invite</source>
        <translation>Select the users you want to invite</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>Search more users</source>
        <translation>Search more users</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Username</translation>
    </message>
    <message>
        <source>Full name</source>
        <translation>Full name</translation>
    </message>
    <message>
        <source>Country</source>
        <translation>Country</translation>
    </message>
    <message>
        <source>Hashtags</source>
        <translation>Hashtags</translation>
    </message>
    <message>
        <source>Category:</source>
        <translation>Category:</translation>
    </message>
    <message>
        <source>Message (Optionnal):</source>
        <translation>Message (optional):</translation>
    </message>
    <message>
        <source>%1 users found</source>
        <translation>%1 users found</translation>
    </message>
    <message>
        <source>Result restricted to the first %1th users found.</source>
        <translation>Results restricted to the first %1 users found.</translation>
    </message>
    <message>
        <source>This user is already in your contacts</source>
        <translation>This user is already in your contacts</translation>
    </message>
    <message>
        <source>You have already invited this user</source>
        <translation>You have already invited this user</translation>
    </message>
    <message>
        <source>This user has already invited you</source>
        <translation>This user has already invited you</translation>
    </message>
    <message>
        <source>Searching more users...</source>
        <translation>Searching more users...</translation>
    </message>
    <message>
        <source>Sending invitations...</source>
        <translation>Sending invitations...</translation>
    </message>
    <message>
        <source>Sending invitation...</source>
        <translation>Sending invitation...</translation>
    </message>
    <message>
        <source>Invitations sent. Answers will generate notifications.</source>
        <translation>Invitations sent. Answers will generate notifications.</translation>
    </message>
    <message>
        <source>Invitation have not been sent. Maybe because user has already invited you.</source>
        <translation>The invitation has not been sent. The user may have already invited you.</translation>
    </message>
    <message>
        <source>%1 has accepted your invitation.</source>
        <translation>%1 has accepted your invitation.</translation>
    </message>
    <message>
        <source>Invitation sent. Answer will generate notification.</source>
        <translation>Invitation sent. Answer will generate notification.</translation>
    </message>
</context>
<context>
    <name>WInviteUserWelcome</name>
    <message>
        <source>Invitation type</source>
        <translation>Invitation type</translation>
    </message>
    <message>
        <source>Send an invitation to a friend who already uses ${PRODUCTNAME}</source>
        <translation>Send an invitation to a friend who already uses ${PRODUCTNAME}</translation>
    </message>
    <message>
        <source>Find a person by it&apos;s ${PRODUCTNAME} username</source>
        <translation>Find a person by their ${PRODUCTNAME} username</translation>
    </message>
    <message>
        <source>Search ${PRODUCTNAME} users by hashtag</source>
        <translation>Search ${PRODUCTNAME} users by hashtag</translation>
    </message>
    <message>
        <source>Find people that share your interests</source>
        <translation>Find people that share your interests</translation>
    </message>
    <message>
        <source>Send an invitation by email</source>
        <translation>Send an invitation by email</translation>
    </message>
    <message>
        <source>(He/she will receive an email with instructions on how to download ${PRODUCTNAME})</source>
        <translation>(He/she will receive an email with instructions on how to download ${PRODUCTNAME})</translation>
    </message>
</context>
<context>
    <name>WItemDetails</name>
    <message>
        <source>Details</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>Total size:</source>
        <translation>Total size:</translation>
    </message>
    <message>
        <source>Shutdown computer when completed</source>
        <translation>Shut down the computer when completed</translation>
    </message>
    <message>
        <source>State:</source>
        <translation>State:</translation>
    </message>
    <message>
        <source>User:</source>
        <translation>User:</translation>
    </message>
    <message>
        <source>Speed:</source>
        <translation>Speed:</translation>
    </message>
    <message>
        <source>Remaining time:</source>
        <translation>Remaining time:</translation>
    </message>
    <message>
        <source>Description:</source>
        <translation>Description:</translation>
    </message>
    <message>
        <source>Hashtags:</source>
        <translation>Hashtags:</translation>
    </message>
    <message>
        <source>Status:</source>
        <translation>Status:</translation>
    </message>
    <message>
        <source>Message:</source>
        <translation>Message:</translation>
    </message>
    <message>
        <source>Size:</source>
        <translation>Size:</translation>
    </message>
    <message>
        <source>Dimensions:</source>
        <translation>Dimensions:</translation>
    </message>
    <message>
        <source>Last modified:</source>
        <translation>Last modified:</translation>
    </message>
    <message>
        <source>Location:</source>
        <translation>Location:</translation>
    </message>
    <message>
        <source>Access:</source>
        <translation>Access:</translation>
    </message>
    <message>
        <source>Quota:</source>
        <translation>Quota:</translation>
    </message>
    <message>
        <source>Groups:</source>
        <translation>Groups:</translation>
    </message>
    <message>
        <source>%1 users selected</source>
        <translation>%1 users selected</translation>
    </message>
    <message>
        <source>%1 elements selected</source>
        <translation>%1 items selected</translation>
    </message>
    <message>
        <source>%1 users</source>
        <translation>%1 users</translation>
    </message>
    <message>
        <source>%1 elements</source>
        <translation>%1 items</translation>
    </message>
    <message>
        <source>1 user</source>
        <translation>1 user</translation>
    </message>
    <message>
        <source>1 element</source>
        <translation>1 item</translation>
    </message>
    <message>
        <source>No users</source>
        <translation>No users</translation>
    </message>
    <message>
        <source>0 elements</source>
        <translation>No items</translation>
    </message>
</context>
<context>
    <name>WLabelMovie</name>
    <message>
        <source>Reset thumbnail to default</source>
        <translation>Reset thumbnail to default</translation>
    </message>
    <message>
        <source>Paste image</source>
        <translation>Paste image</translation>
    </message>
    <message>
        <source>Choose image</source>
        <translation>Choose image</translation>
    </message>
    <message>
        <source>Images (%1)</source>
        <translation>Images (%1)</translation>
    </message>
</context>
<context>
    <name>WLineEdit</name>
    <message>
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Clear</translation>
    </message>
</context>
<context>
    <name>WLinkEdit</name>
    <message>
        <source>Address</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Add link</source>
        <translation>Add link</translation>
    </message>
    <message>
        <source>Enter link address and text to display</source>
        <translation>Enter the link address and the text to display</translation>
    </message>
</context>
<context>
    <name>WNav</name>
    <message>
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Forward</translation>
    </message>
</context>
<context>
    <name>WNetworkOptions</name>
    <message>
        <source>Network</source>
        <translation>Network</translation>
    </message>
    <message>
        <source>Modify your network configuration</source>
        <translation>Modify your network configuration</translation>
    </message>
    <message>
        <source>You are actually connected on the VPN server #%1.</source>
        <translation>You are currently connected to the VPN server #%1.</translation>
    </message>
    <message>
        <source>The port %1 is closed.</source>
        <translation>The port %1 is closed.</translation>
    </message>
    <message>
        <source>Most of the connections will have to be relayed through the VPN.</source>
        <translation>Most of the connections will have to be relayed through the VPN.</translation>
    </message>
    <message>
        <source>The port %1 is opened.</source>
        <translation>The port %1 is open.</translation>
    </message>
    <message>
        <source>Most of the connections will be in direct.</source>
        <translation>Most of the connections will be direct.</translation>
    </message>
    <message>
        <source>Configure the way you want Quillmesh to connect</source>
        <translation>Configure the way you want Quillmesh to connect</translation>
    </message>
    <message>
        <source>Always check that the port is opened</source>
        <translation>Always check that the port is open</translation>
    </message>
    <message>
        <source>Direct connection is available through open port</source>
        <translation>Direct connection is available through open port</translation>
    </message>
    <message>
        <source>Default port: </source>
        <translation>Default port: </translation>
    </message>
    <message>
        <source>Manual port: </source>
        <translation>Manual port: </translation>
    </message>
    <message>
        <source>Manual port</source>
        <translation>Manual port</translation>
    </message>
    <message>
        <source>Invalid port number</source>
        <translation>Invalid port number</translation>
    </message>
    <message>
        <source>The port number must be between %1 and %2</source>
        <translation>The port number must be between %1 and %2</translation>
    </message>
</context>
<context>
    <name>WNetworkUsers</name>
    <message>
        <source>My Network</source>
        <translation>My Network</translation>
    </message>
    <message>
        <source>Contacts</source>
        <translation>Contacts</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Create group</source>
        <translation>Create group</translation>
    </message>
    <message>
        <source>Add user</source>
        <translation>Add user</translation>
    </message>
    <message>
        <source>Display</source>
        <translation>Display</translation>
    </message>
    <message>
        <source>Search user</source>
        <translation>Search user</translation>
    </message>
    <message>
        <source>Display unconnected users</source>
        <translation>Display offline users</translation>
    </message>
    <message>
        <source>Display invited users</source>
        <translation>Display invited users</translation>
    </message>
    <message>
        <source>Display banned users</source>
        <translation>Display banned users</translation>
    </message>
    <message>
        <source>Group unconnected users</source>
        <translation>Group offline users</translation>
    </message>
    <message>
        <source>Sort by name</source>
        <translation>Sort by name</translation>
    </message>
    <message>
        <source>Sort by last connexion date</source>
        <translation>Sort by last connection date</translation>
    </message>
    <message>
        <source>Sort by invitation date</source>
        <translation>Sort by invitation date</translation>
    </message>
    <message>
        <source>Sort by status</source>
        <translation>Sort by status</translation>
    </message>
    <message>
        <source>User name format</source>
        <translation>User name format</translation>
    </message>
    <message>
        <source>Surname</source>
        <translation>Nickname</translation>
    </message>
    <message>
        <source>Surname (user name)</source>
        <translation>Nickname (user name)</translation>
    </message>
</context>
<context>
    <name>WNetworkView</name>
    <message>
        <source>Move user into group</source>
        <translation>Move user to group</translation>
    </message>
    <message>
        <source>Copy user into group</source>
        <translation>Copy user to group</translation>
    </message>
</context>
<context>
    <name>WNetworkWindow</name>
    <message>
        <source>My Network</source>
        <translation>My Network</translation>
    </message>
    <message>
        <source>${FULLPRODUCTNAME}</source>
        <translation>${FULLPRODUCTNAME}</translation>
    </message>
    <message>
        <source>Shares</source>
        <translation>Shares</translation>
    </message>
    <message>
        <source>Select a new folder to share</source>
        <translation>Select a new folder to share</translation>
    </message>
    <message>
        <source>Transfers</source>
        <translation>Transfers</translation>
    </message>
    <message>
        <source>View and manage your current transferts</source>
        <translation>View and manage your current transfers</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Profile</translation>
    </message>
    <message>
        <source>Customize your own profile</source>
        <translation>Customize your own profile</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Search files into all your contacts</source>
        <translation>Search the files of all your contacts</translation>
    </message>
    <message>
        <source>Invite</source>
        <translation>Invite</translation>
    </message>
    <message>
        <source>Invite new user to join you</source>
        <translation>Invite a new user to join you</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Contact us</source>
        <translation>Contact us</translation>
    </message>
    <message>
        <source>Ask for support from ${PRODUCTNAME}</source>
        <translation>Ask for support from ${PRODUCTNAME}</translation>
    </message>
    <message>
        <source>About ${PRODUCTNAME}</source>
        <translation>About ${PRODUCTNAME}</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>Menu</translation>
    </message>
</context>
<context>
    <name>WNews</name>
    <message>
        <source>News</source>
        <translation>News</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Loading...</translation>
    </message>
    <message>
        <source>Not available</source>
        <translation>Not available</translation>
    </message>
</context>
<context>
    <name>WObjectPage</name>
    <message>
        <source>Home</source>
        <translation>Home</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Profile</translation>
    </message>
    <message>
        <source>Users</source>
        <translation>Users</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Folders</translation>
    </message>
    <message>
        <source>Transfers</source>
        <translation>Transfers</translation>
    </message>
    <message>
        <source>Chat</source>
        <translation>Chat</translation>
    </message>
</context>
<context>
    <name>WObjectProfile</name>
    <message>
        <source>Profile</source>
        <translation>Profile</translation>
    </message>
</context>
<context>
    <name>WOpenNetwork</name>
    <message>
        <source>Connection</source>
        <translation>Connection</translation>
    </message>
    <message>
        <source>Enter your username and password</source>
        <translation>Enter your username and password</translation>
    </message>
    <message>
        <source>&lt;span style=&apos;font-weight:bold&apos;&gt;Username&lt;/span&gt;</source>
        <translation>&lt;span style=&apos;font-weight:bold&apos;&gt;Username&lt;/span&gt;</translation>
    </message>
    <message>
        <source>&lt;span style=&apos;font-weight:bold&apos;&gt;Password&lt;/span&gt;</source>
        <translation>&lt;span style=&apos;font-weight:bold&apos;&gt;Password&lt;/span&gt;</translation>
    </message>
    <message>
        <source>Create new user...</source>
        <translation>Create a new user...</translation>
    </message>
    <message>
        <source>Retrieve password...</source>
        <translation>Retrieve password...</translation>
    </message>
    <message>
        <source>Save password</source>
        <translation>Save password</translation>
    </message>
    <message>
        <source>If you use ${PRODUCTNAME} for the first time, you have to create a user.&lt;br&gt;&lt;br&gt;Do you want to create a user ?</source>
        <translation>If you use ${PRODUCTNAME} for the first time, you have to create a user.&lt;br&gt;&lt;br&gt;Do you want to create a user?</translation>
    </message>
    <message>
        <source>First run</source>
        <translation>First run</translation>
    </message>
    <message>
        <source>Cancelling...</source>
        <translation>Cancelling...</translation>
    </message>
    <message>
        <source>Reading shared folders...</source>
        <translation>Reading shared folders...</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>Connecting...</translation>
    </message>
    <message>
        <source>Disconnecting...</source>
        <translation>Disconnecting...</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>https://%1/fr/recuperation-identifiant?nopw</source>
        <translation>https://%1/fr/recuperation-identifiant?nopw</translation>
    </message>
    <message>
        <source>Version %1.%2%3</source>
        <translation>Version %1.%2%3</translation>
    </message>
    <message>
        <source>%1 edition</source>
        <translation>%1 edition</translation>
    </message>
    <message>
        <source>The desktop&apos;s credential store refused it.</source>
        <translation>The desktop&apos;s credential store refused it.</translation>
    </message>
    <message>
        <source>Password not saved</source>
        <translation>Password not saved</translation>
    </message>
    <message>
        <source>Your password could not be remembered. %1&lt;br&gt;&lt;br&gt;You will have to type it again at your next sign-in.</source>
        <translation>Your password could not be remembered. %1&lt;br&gt;&lt;br&gt;You will have to type it again at your next sign-in.</translation>
    </message>
</context>
<context>
    <name>WOptionContainer</name>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
</context>
<context>
    <name>WOverwrite</name>
    <message>
        <source>Apply this choice for the next conflicts</source>
        <translation>Apply this choice to the next conflicts</translation>
    </message>
    <message>
        <source>Do you want to overwrite this element</source>
        <translation>Do you want to replace this item</translation>
    </message>
    <message>
        <source>by this one ?</source>
        <translation>with this one?</translation>
    </message>
    <message>
        <source>Cancel all</source>
        <translation>Cancel all</translation>
    </message>
    <message>
        <source>Overwrite confirmation</source>
        <translation>Overwrite confirmation</translation>
    </message>
    <message>
        <source>The download folder already contains this element</source>
        <translation>The download folder already contains this item</translation>
    </message>
</context>
<context>
    <name>WPageTitle</name>
    <message>
        <source> (Deleted)</source>
        <translation> (Deleted)</translation>
    </message>
</context>
<context>
    <name>WProfile</name>
    <message>
        <source>Please select a user</source>
        <translation>Please select a user</translation>
    </message>
</context>
<context>
    <name>WProgressTraffics</name>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Pausing transfers...</source>
        <translation>Pausing transfers...</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>Resuming transfers...</source>
        <translation>Resuming transfers...</translation>
    </message>
    <message>
        <source>Deletion</source>
        <translation>Deletion</translation>
    </message>
    <message>
        <source>Deleting transfers...</source>
        <translation>Deleting transfers...</translation>
    </message>
</context>
<context>
    <name>WQuestion</name>
    <message>
        <source>Are you sure ?</source>
        <translation>Are you sure?</translation>
    </message>
    <message>
        <source>Please confirm</source>
        <translation>Please confirm</translation>
    </message>
</context>
<context>
    <name>WRating</name>
    <message>
        <source>Rating</source>
        <translation>Rating</translation>
    </message>
    <message>
        <source>%1 of %2 stars</source>
        <translation>%1 of %2 stars</translation>
    </message>
</context>
<context>
    <name>WRenameDevice</name>
    <message>
        <source>Public name for your device</source>
        <translation>Public name for your device</translation>
    </message>
    <message>
        <source>This name will be visible by all your contacts</source>
        <translation>This name will be visible to all your contacts</translation>
    </message>
    <message>
        <source>Rename your device</source>
        <translation>Rename your device</translation>
    </message>
    <message>
        <source>Invalid device name</source>
        <translation>Invalid device name</translation>
    </message>
    <message>
        <source>The device name must have between 4 and 25 characters. It can only has latin characters, figures or the following characters: .-*_</source>
        <translation>The device name must have between 4 and 25 characters. It can only have Latin letters, digits or the following characters: .-*_</translation>
    </message>
</context>
<context>
    <name>WRequestPassword</name>
    <message>
        <source>Save password</source>
        <translation>Save password</translation>
    </message>
    <message>
        <source>%1 is protected by password. You must know it.</source>
        <translation>%1 is protected by password. You must know it.</translation>
    </message>
    <message>
        <source>The password you have entered for %1 is wrong. Please fix it.</source>
        <translation>The password you have entered for %1 is wrong. Please fix it.</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>Authentification</source>
        <translation>Authentication</translation>
    </message>
    <message>
        <source>Enter password</source>
        <translation>Enter password</translation>
    </message>
</context>
<context>
    <name>WSearch</name>
    <message>
        <source>Tous</source>
        <translation>All</translation>
    </message>
    <message>
        <source>Films</source>
        <translation>Movies</translation>
    </message>
    <message>
        <source>Images</source>
        <translation>Pictures</translation>
    </message>
    <message>
        <source>Musique</source>
        <translation>Music</translation>
    </message>
    <message>
        <source>Category</source>
        <translation>Category</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Include only new elements</source>
        <translation>Include only new elements</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Search</translation>
    </message>
</context>
<context>
    <name>WSharedCustomize</name>
    <message>
        <source>You can customize appearance of these elements:</source>
        <translation>You can customize the appearance of these items:</translation>
    </message>
    <message>
        <source>You can customize appearance of this element:</source>
        <translation>You can customize the appearance of this item:</translation>
    </message>
    <message>
        <source>&amp;Rating:</source>
        <translation>&amp;Rating:</translation>
    </message>
    <message>
        <source>&amp;Hashtags:</source>
        <translation>&amp;Hashtags:</translation>
    </message>
    <message>
        <source>&amp;Comments:</source>
        <translation>&amp;Comments:</translation>
    </message>
    <message>
        <source>Thumbnail edition is only possible for one element</source>
        <translation>Only for one item at a time</translation>
    </message>
    <message>
        <source>Drop thumbnail or click here</source>
        <translation>Drop a thumbnail or click here</translation>
    </message>
    <message>
        <source>Picture not stored</source>
        <translation>Picture not stored</translation>
    </message>
    <message>
        <source>Hashtags can hold at most %L1 characters.</source>
        <translation>Hashtags can hold at most %L1 characters.</translation>
    </message>
    <message>
        <source>Comments can hold at most %L1 characters, their formatting included.</source>
        <translation>Comments can hold at most %L1 characters, their formatting included.</translation>
    </message>
    <message>
        <source>Text too long</source>
        <translation>Text too long</translation>
    </message>
</context>
<context>
    <name>WSharedFolderEdit</name>
    <message>
        <source>General</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>Customize</translation>
    </message>
    <message>
        <source>Access</source>
        <translation>Access</translation>
    </message>
    <message>
        <source>By default, all groups can access your shared folder.&lt;br&gt;You can specify wich group have access:</source>
        <translation>By default, all groups can access your shared folder.&lt;br&gt;You can choose which groups have access:</translation>
    </message>
    <message>
        <source>Groups that can access the folder</source>
        <translation>Groups that can access the folder</translation>
    </message>
    <message>
        <source>Groups</source>
        <translation>Groups</translation>
    </message>
    <message>
        <source>Edit preferences about this shared folder</source>
        <translation>Edit the settings of this shared folder</translation>
    </message>
    <message>
        <source>Choose a &amp;name for this shared folder:</source>
        <translation>Choose a &amp;name for this shared folder:</translation>
    </message>
    <message>
        <source>Warning about the risks of inadvertent sharing of personnal or sensitive data</source>
        <translation>Warning about the risks of sharing personal or sensitive data by mistake</translation>
    </message>
    <message>
        <source>Choose subfolders:</source>
        <translation>Choose subfolders:</translation>
    </message>
    <message>
        <source>Enable recursive sharing</source>
        <translation>Enable recursive sharing</translation>
    </message>
    <message>
        <source>You can exclude some subfolders if you want:</source>
        <translation>You can exclude some subfolders if you want:</translation>
    </message>
    <message>
        <source>Subfolders</source>
        <translation>Subfolders</translation>
    </message>
    <message>
        <source>Choose what users can do into this shared folder:</source>
        <translation>Choose what users can do in this shared folder:</translation>
    </message>
    <message>
        <source>Contents only visible</source>
        <translation>Contents visible only</translation>
    </message>
    <message>
        <source>Users can download files</source>
        <translation>Users can download files</translation>
    </message>
    <message>
        <source>Users can download and upload files</source>
        <translation>Users can download and upload files</translation>
    </message>
    <message>
        <source>Users have full control</source>
        <translation>Users have full control</translation>
    </message>
    <message>
        <source>Warning about the potential for harm, as a user&apos;s files could be altered to contain malicious code</source>
        <translation>Warning about the potential for harm, as a user&apos;s files could be altered to contain malicious code</translation>
    </message>
    <message>
        <source>If users can write into this shared folder, you can limit size</source>
        <translation>If users can write to this shared folder, you can limit the size</translation>
    </message>
    <message>
        <source>Limit write size:</source>
        <translation>Limit write size:</translation>
    </message>
    <message>
        <source>Write size limit</source>
        <translation>Write size limit</translation>
    </message>
    <message>
        <source>You can protect this shared folder with a password</source>
        <translation>You can protect this shared folder with a password</translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation>&amp;Password:</translation>
    </message>
    <message>
        <source>Choose path for the new shared folder</source>
        <translation>Choose path for the new shared folder</translation>
    </message>
    <message>
        <source>${FULLPRODUCTNAME}</source>
        <translation>${FULLPRODUCTNAME}</translation>
    </message>
    <message>
        <source>Drives are not allowed as shared folder</source>
        <translation>Drives are not allowed as shared folders</translation>
    </message>
    <message>
        <source>This system folder is not allowed as shared folder</source>
        <translation>This system folder is not allowed as a shared folder</translation>
    </message>
    <message>
        <source>This folder is often used to store personnal or sensible data.&lt;br&gt;Are you sure you want to share it ?</source>
        <translation>This folder is often used to store personal or sensitive data.&lt;br&gt;Are you sure you want to share it?</translation>
    </message>
    <message>
        <source>My shared folder</source>
        <translation>My shared folder</translation>
    </message>
    <message>
        <source>Source:</source>
        <translation>Source:</translation>
    </message>
    <message>
        <source>Shared folder:%1</source>
        <translation>Shared folder: %1</translation>
    </message>
    <message>
        <source>The source path does not exist. Users will not see this folder.</source>
        <translation>The source path does not exist. Users will not see this folder.</translation>
    </message>
    <message>
        <source>Calculating...</source>
        <translation>Calculating...</translation>
    </message>
    <message>
        <source>Total size:</source>
        <translation>Total size:</translation>
    </message>
    <message>
        <source>%1 files for %2.</source>
        <translation>%1 files for %2.</translation>
    </message>
    <message>
        <source>Invalid name</source>
        <translation>Invalid name</translation>
    </message>
    <message>
        <source>The name cannot contain these characters: /\:*?&quot;&lt;&gt;|</source>
        <translation>The name cannot contain these characters: /\:*?&quot;&lt;&gt;|</translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation>Invalid password</translation>
    </message>
    <message>
        <source>The password of this shared folder could not be read. Type it again, or a new one.</source>
        <translation>The password of this shared folder could not be read. Type it again, or a new one.</translation>
    </message>
    <message>
        <source>Reading shared folder...</source>
        <translation>Reading shared folder...</translation>
    </message>
    <message>
        <source>Shared folder read</source>
        <translation>Shared folder read</translation>
    </message>
    <message>
        <source> GB</source>
        <translation> GB</translation>
    </message>
</context>
<context>
    <name>WSharedItemEdit</name>
    <message>
        <source>Customization</source>
        <translation>Customization</translation>
    </message>
    <message>
        <source>Customize appearance of this element</source>
        <translation>Customize the appearance of this item</translation>
    </message>
    <message>
        <source>Customize appearance of these elements</source>
        <translation>Customize the appearance of these items</translation>
    </message>
</context>
<context>
    <name>WSmileyButton</name>
    <message>
        <source>Emotes</source>
        <translation>Emoticons</translation>
    </message>
</context>
<context>
    <name>WSmileyMenu</name>
    <message>
        <source>Modify shortcuts...</source>
        <translation>Modify shortcuts...</translation>
    </message>
</context>
<context>
    <name>WStatusBar</name>
    <message>
        <source>Presence</source>
        <translation>Presence</translation>
    </message>
    <message>
        <source>No user connected</source>
        <translation>No user connected</translation>
    </message>
    <message>
        <source>1 connected user</source>
        <translation>1 connected user</translation>
    </message>
    <message>
        <source>%1 connected users</source>
        <translation>%1 connected users</translation>
    </message>
    <message>
        <source>Connection retry scheduled</source>
        <translation>Connection retry scheduled</translation>
    </message>
    <message>
        <source>Connecting ...</source>
        <translation>Connecting...</translation>
    </message>
    <message>
        <source>Unread message(s)</source>
        <translation>Unread messages</translation>
    </message>
</context>
<context>
    <name>WTextInput</name>
    <message>
        <source>Add link</source>
        <translation>Add link</translation>
    </message>
    <message>
        <source>Add link (%1)</source>
        <translation>Add link (%1)</translation>
    </message>
    <message>
        <source>Bold (%1)</source>
        <translation>Bold (%1)</translation>
    </message>
    <message>
        <source>Italic (%1)</source>
        <translation>Italic (%1)</translation>
    </message>
    <message>
        <source>Underline (%1)</source>
        <translation>Underline (%1)</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
</context>
<context>
    <name>WTrafficOptions</name>
    <message>
        <source>Uploads</source>
        <translation>Uploads</translation>
    </message>
    <message>
        <source>Total maximum: </source>
        <translation>Total maximum: </translation>
    </message>
    <message>
        <source>Maximum per user: </source>
        <translation>Maximum per user: </translation>
    </message>
    <message>
        <source>Limit upload speed: </source>
        <translation>Limit upload speed: </translation>
    </message>
    <message>
        <source>Upload speed limit</source>
        <translation>Upload speed limit</translation>
    </message>
    <message>
        <source>KB/s</source>
        <translation>KB/s</translation>
    </message>
    <message>
        <source>Do not limit while I&apos;m idle</source>
        <translation>Do not limit while I&apos;m idle</translation>
    </message>
    <message>
        <source>Downloads</source>
        <translation>Downloads</translation>
    </message>
    <message>
        <source>Max</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>Download Folder: </source>
        <translation>Download folder: </translation>
    </message>
    <message>
        <source>Choose the download folder</source>
        <translation>Choose the download folder</translation>
    </message>
    <message>
        <source>Pre-allocate all files</source>
        <translation>Pre-allocate all files</translation>
    </message>
    <message>
        <source>Sound alert when every download ends</source>
        <translation>Play a sound when each download ends</translation>
    </message>
    <message>
        <source>Traffic</source>
        <translation>Traffic</translation>
    </message>
    <message>
        <source>Modify your traffic settings</source>
        <translation>Modify your traffic settings</translation>
    </message>
    <message>
        <source>Choose a directory where files are downloaded</source>
        <translation>Choose a directory where files are downloaded</translation>
    </message>
</context>
<context>
    <name>WTraffics</name>
    <message>
        <source>Display all transfers</source>
        <translation>Display all transfers</translation>
    </message>
    <message>
        <source>Display only in progress or completed transfers</source>
        <translation>Display only in progress or completed transfers</translation>
    </message>
    <message>
        <source>Display only in progress, queued or completed transfers</source>
        <translation>Display only in progress, queued or completed transfers</translation>
    </message>
    <message>
        <source>Display</source>
        <translation>Display</translation>
    </message>
    <message>
        <source>Delete completed transfers</source>
        <translation>Delete completed transfers</translation>
    </message>
    <message>
        <source>Sort by</source>
        <translation>Sort by</translation>
    </message>
    <message>
        <source>Ascending order</source>
        <translation>Ascending order</translation>
    </message>
    <message>
        <source>Descending order</source>
        <translation>Descending order</translation>
    </message>
</context>
<context>
    <name>WUserDetails</name>
    <message>
        <source>Private</source>
        <translation>Private</translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation>Notifications</translation>
    </message>
    <message>
        <source>Public</source>
        <translation>Public</translation>
    </message>
    <message>
        <source>Hashtags</source>
        <translation>Hashtags</translation>
    </message>
    <message>
        <source>My profile</source>
        <translation>My profile</translation>
    </message>
    <message>
        <source>Modify your information</source>
        <translation>Modify your information</translation>
    </message>
    <message>
        <source>Loading profile...</source>
        <translation>Loading profile...</translation>
    </message>
    <message>
        <source>Email:</source>
        <translation>Email:</translation>
    </message>
    <message>
        <source>No directory listing</source>
        <translation>No directory listing</translation>
    </message>
    <message>
        <source>You cannot be invited unless another user specifically know your username.</source>
        <translation>You cannot be invited unless another user specifically knows your username.</translation>
    </message>
    <message>
        <source>Change password...</source>
        <translation>Change password...</translation>
    </message>
    <message>
        <source>Select a picture...</source>
        <translation>Select a picture...</translation>
    </message>
    <message>
        <source>Avatar:</source>
        <translation>Avatar:</translation>
    </message>
    <message>
        <source>Full name:</source>
        <translation>Full name:</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>Country:</source>
        <translation>Country:</translation>
    </message>
    <message>
        <source>Male</source>
        <translation>Male</translation>
    </message>
    <message>
        <source>Female</source>
        <translation>Female</translation>
    </message>
    <message>
        <source>Gender:</source>
        <translation>Gender:</translation>
    </message>
    <message>
        <source>MM/dd/yyyy</source>
        <translation>MM/dd/yyyy</translation>
    </message>
    <message>
        <source>Birthday:</source>
        <translation>Birthday:</translation>
    </message>
    <message>
        <source>Description:</source>
        <translation>Description:</translation>
    </message>
    <message>
        <source>Updating profile...</source>
        <translation>Updating profile...</translation>
    </message>
</context>
<context>
    <name>WUserProfile</name>
    <message>
        <source>Surname:</source>
        <translation>Nickname:</translation>
    </message>
    <message>
        <source>Notes:</source>
        <translation>Notes:</translation>
    </message>
    <message>
        <source>Status:</source>
        <translation>Status:</translation>
    </message>
    <message>
        <source>Email:</source>
        <translation>Email:</translation>
    </message>
    <message>
        <source>Waiting for validation:</source>
        <translation>Waiting for validation:</translation>
    </message>
    <message>
        <source>Your email is not validated.</source>
        <translation>Your email is not validated.</translation>
    </message>
    <message>
        <source>Resend a validation link</source>
        <translation>Resend a validation link</translation>
    </message>
    <message>
        <source>User name:</source>
        <translation>User name:</translation>
    </message>
    <message>
        <source>Full name:</source>
        <translation>Full name:</translation>
    </message>
    <message>
        <source>Description:</source>
        <translation>Description:</translation>
    </message>
    <message>
        <source>User since:</source>
        <translation>User since:</translation>
    </message>
    <message>
        <source>Country:</source>
        <translation>Country:</translation>
    </message>
    <message>
        <source>Gender:</source>
        <translation>Gender:</translation>
    </message>
    <message>
        <source>Age:</source>
        <translation>Age:</translation>
    </message>
    <message>
        <source>Last connection:</source>
        <translation>Last connection:</translation>
    </message>
    <message>
        <source>Number of contacts:</source>
        <translation>Number of contacts:</translation>
    </message>
    <message>
        <source>Maximum number of contacts:</source>
        <translation>Maximum number of contacts:</translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>This the profile of a refused user, therefore the displayed information may not be complete</source>
        <translation>This is the profile of a user who refused your invitation, so the information shown may be incomplete</translation>
    </message>
    <message>
        <source>This is the profile of a user who refused your invitation joining you the following message:</source>
        <translation>This is the profile of a user who refused your invitation with the following message:</translation>
    </message>
    <message>
        <source>This the profile of an invited user, therefore the displayed information may not be complete</source>
        <translation>This is the profile of an invited user, so the information shown may be incomplete</translation>
    </message>
    <message>
        <source>This is the profile of an invited user whom you joined the following message:</source>
        <translation>This is the profile of a user you invited with the following message:</translation>
    </message>
    <message>
        <source>This the profile of a user who invites you</source>
        <translation>This is the profile of a user who has invited you</translation>
    </message>
    <message>
        <source>This the profile of a user who invites you, joining you the following message:</source>
        <translation>This is the profile of a user who has invited you with the following message:</translation>
    </message>
    <message>
        <source>This the profile of a banned user, therefore the displayed information may not be complete</source>
        <translation>This is the profile of a blocked user, so the information shown may be incomplete</translation>
    </message>
    <message>
        <source>Loading profile...</source>
        <translation>Loading profile...</translation>
    </message>
    <message>
        <source>An error occurred during profile loading</source>
        <translation>An error occurred during profile loading</translation>
    </message>
    <message>
        <source>%1 days</source>
        <translation>%1 days</translation>
    </message>
    <message>
        <source>No validated address</source>
        <translation>No validated address</translation>
    </message>
    <message>
        <source>Your account is not visible to all users. You cannot be invited unless another user specifically know your username.</source>
        <translation>Your account is not visible to all users. You cannot be invited unless another user specifically knows your username.</translation>
    </message>
    <message>
        <source>This user has reached his contacts limits</source>
        <translation>This user has reached their contact limit</translation>
    </message>
    <message>
        <source>Validation email sent.</source>
        <translation>Validation email sent.</translation>
    </message>
</context>
<context>
    <name>WUserTags</name>
    <message>
        <source>Invalid tag. No space or special character allowed.</source>
        <translation>Invalid tag. Spaces and special characters are not allowed.</translation>
    </message>
</context>
<context>
    <name>WUsers</name>
    <message>
        <source>Users</source>
        <translation>Users</translation>
    </message>
    <message>
        <source>Show unconnected users</source>
        <translation>Show offline users</translation>
    </message>
    <message>
        <source>Show invited users</source>
        <translation>Show invited users</translation>
    </message>
</context>
<context>
    <name>WView</name>
    <message>
        <source>Display</source>
        <translation>Display</translation>
    </message>
    <message>
        <source>Large icons</source>
        <translation>Large icons</translation>
    </message>
    <message>
        <source>Small icons</source>
        <translation>Small icons</translation>
    </message>
    <message>
        <source>List</source>
        <translation>List</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>Sort by</source>
        <translation>Sort by</translation>
    </message>
    <message>
        <source>Ascending order</source>
        <translation>Ascending order</translation>
    </message>
    <message>
        <source>Descending order</source>
        <translation>Descending order</translation>
    </message>
    <message>
        <source>Copy address</source>
        <translation>Copy address</translation>
    </message>
    <message>
        <source>Paste image</source>
        <translation>Paste image</translation>
    </message>
    <message>
        <source>%1 users</source>
        <translation>%1 users</translation>
    </message>
</context>
<context>
    <name>WWindowTitle</name>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Contact us</source>
        <translation>Contact us</translation>
    </message>
    <message>
        <source>Ask for support from ${PRODUCTNAME}</source>
        <translation>Ask for support from ${PRODUCTNAME}</translation>
    </message>
    <message>
        <source>About ${PRODUCTNAME}</source>
        <translation>About ${PRODUCTNAME}</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>Version %1.%2%3</source>
        <translation>Version %1.%2%3</translation>
    </message>
    <message>
        <source>%1 edition</source>
        <translation>%1 edition</translation>
    </message>
    <message>
        <source>Copyright %1 the ${PRODUCTNAME} developers. All rights reserved.</source>
        <translation>Copyright %1 the ${PRODUCTNAME} developers. All rights reserved.</translation>
    </message>
</context>
<context>
    <name>WWizard</name>
    <message>
        <source>&lt; &amp;Back</source>
        <translation>&lt; &amp;Back</translation>
    </message>
    <message>
        <source>&amp;Next &gt;</source>
        <translation>&amp;Next &gt;</translation>
    </message>
    <message>
        <source>&amp;Finish</source>
        <translation>&amp;Finish</translation>
    </message>
    <message>
        <source>Please wait</source>
        <translation>Please wait</translation>
    </message>
</context>
<context>
    <name>tagEditor</name>
    <message>
        <source>Remove selected tag</source>
        <translation>Remove selected tag</translation>
    </message>
    <message>
        <source>Add a tag</source>
        <translation>Add a tag</translation>
    </message>
    <message>
        <source>Maximum number of tags reached (30)</source>
        <translation>Maximum number of tags reached (30)</translation>
    </message>
</context>
</TS>
