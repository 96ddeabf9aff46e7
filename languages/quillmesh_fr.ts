<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>CredentialStore</name>
    <message>
        <source>The desktop&apos;s credential store did not answer in time.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The desktop&apos;s credential store refused the request: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IconCache</name>
    <message>
        <source>Incomplete file</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KAbstractSharedItemModel</name>
    <message>
        <source>${FULLPRODUCTNAME}</source>
        <translation type="unfinished">${FULLPRODUCTNAME}</translation>
    </message>
    <message>
        <source>If you delete %1, you will &lt;b&gt;not&lt;/b&gt; be able to recover it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to delete it ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>If you delete these %1 elements, you will &lt;b&gt;not&lt;/b&gt; be able to recover them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to delete selected elements ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to unshare %1 ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to unshare these %1 shared folders ?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KActionList</name>
    <message>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Open ${PRODUCTNAME}</source>
        <translation>Ouvrir ${PRODUCTNAME}</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Se déconnecter</translation>
    </message>
    <message>
        <source>Open with shell</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Go to his location</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Share on Facebook</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Parent folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browse folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Customize</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start download</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modify shared folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set as folder thumbnail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unshare folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename my device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Share new folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create new directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Upload files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pause upload</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resume upload</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete upload</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pause download</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resume download</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete download</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Play download</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Upload now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shutdown computer when transfer is completed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel shutdown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pause transfers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resume transfers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete transfers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add new contact into the category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Accept all invitations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refuse all invitations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add new contact into the community</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit community</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete community</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Leave community</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel invitation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>View user</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browse folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit my profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit my message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename user</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit note</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete user</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Accept invitation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refuse invitation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel banishment</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove invitation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invite again the user</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modify the invitation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Accept invitations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refuse invitations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete users</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Downloads</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show downloads folder with explorer</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KChat</name>
    <message>
        <source>Bell received</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 have accepted the request to recommend you to her users.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 have accepted the request to recommend you to his users.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You have accepted the request to recommend her to your users.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You have accepted the request to recommend him to your users.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No user connected.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I recommend you to invite %1. ;-)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KCmdChangeStatusText</name>
    <message>
        <source>Status message (WIP)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter your status message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter a comment on the user</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KCmdDeleteObjects</name>
    <message>
        <source>You will delete </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 from your blocked list. If you want this user to be a part of your network again, you &apos;ll have to invite him again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the user %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bann user</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 users from your blocked list. If you want theses users to be a part of your network again, you&apos;ll have to invite them again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 users</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bann users</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> and </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the group %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 groups</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure ?</source>
        <translation type="unfinished">Êtes-vous sûr ?</translation>
    </message>
    <message>
        <source>Deletion of a group</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deletion of several groups</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deletion of a blocked user</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deletion of a user</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deletion of several blocked users</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deletion of several users</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deletion</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KCmdRenameObject</name>
    <message>
        <source>Surname</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter a surname for the user</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KConnectionShare</name>
    <message>
        <source>New folder</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KGroup</name>
    <message>
        <source>This name is already used</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The name should have between 1 and 32 chars.
You can&apos;t use %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The password must have between 1 and 16 characters. It can only contains letters, digits or the following characters: -.*_</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default group</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KGroupChat</name>
    <message>
        <source>Your messages will be sent to all the users of the group %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your messages will be sent to all the connected users of the group %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KNetwork</name>
    <message>
        <source>Do you want to download %1 from %2 ?</source>
        <translation>Voulez-vous télécharger %1 depuis %2 ?</translation>
    </message>
    <message>
        <source>Do you want to invite %1 with this message:&lt;br&gt;%2 ?</source>
        <translation>Voulez-vous inviter %1 avec ce message :&lt;br&gt;%2 ?</translation>
    </message>
    <message>
        <source>Do you want to invite %1 ?</source>
        <translation>Voulez-vous inviter %1 ?</translation>
    </message>
    <message>
        <source>${FULLPRODUCTNAME}</source>
        <translation>${FULLPRODUCTNAME}</translation>
    </message>
    <message>
        <source>The password must have between 6 and 16 characters. It can only contains letters, digits or the following characters: -.*_</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You cannot invite yourself</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You cannot download a file from yourself</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is already in your network</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User not found</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KNetworkChat</name>
    <message>
        <source>This message could not be delivered to %1:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KNetworkViewModel</name>
    <message>
        <source>Unconnected users</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All users</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Banned users</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Received Invitations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unreachable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connected with my other device</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KObject</name>
    <message>
        <source>Deleting...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Renaming...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updating profile...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updating...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KObjectValidator</name>
    <message>
        <source>The name cannot contain these characters: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The surname cannot contain these characters: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KPublicChat</name>
    <message>
        <source>Your messages will be sent to all your users</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your messages will be sent to all your connected users</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is writing message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 are writing message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You have asked to all your users to recommend you to their users. Please wait for theirs answers.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 have asked to all her users to recommend you to their users.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 have asked to all his users to recommend you to their users.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KSearchItemModel</name>
    <message>
        <source>The search is completed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Searching... (Waiting for %1 users result)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Searching...(Waiting for %1&apos;s result)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Searching...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modification date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rating</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Location</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KSharedDirectory</name>
    <message>
        <source>Folder</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KSharedFolder</name>
    <message>
        <source>Read only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read/write</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full access</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only visible</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Protected by password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shared folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unlimited</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KSharedFolderMe</name>
    <message>
        <source>The password of the shared folder %1 is missing from the desktop&apos;s credential store. No password opens the folder until a new one is set.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The password of the shared folder %1 could not be read: %2 No password opens the folder until it can be read or a new one is set.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The password of the shared folder %1 could not be kept: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The former password of the shared folder %1 could not be removed: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The password of the shared folder %1 could not be moved into the desktop&apos;s credential store: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The settings of the shared folder %1 could not be saved: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name must have between 1 and 200 characters</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The name cannot contain these characters: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This name is not allowed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This name is already used</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (Available from private area)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KSharedItem</name>
    <message>
        <source>Renaming...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deleting...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(Incomplete)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updating content...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KSharedItemDelegate</name>
    <message>
        <source>New</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KSharedItemModel</name>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection</source>
        <translation type="unfinished">Connexion</translation>
    </message>
    <message>
        <source>Version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modification date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rating</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose files to upload in %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The path doesn&apos;t exist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updating content...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Creating new directory...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The source path doesn&apos;t exist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This folder can be written to but is limited at %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This folder can be written to</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This folder is only visible</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This user is not connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connected via VPN</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KSharedItemValidator</name>
    <message>
        <source>The name cannot contain these characters: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KTrafficDownloadDirectory</name>
    <message>
        <source>%1 (1 file)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (%2 files)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KTrafficDownloadFile</name>
    <message>
        <source>%1/%2 users</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KTrafficItem</name>
    <message>
        <source>User deleted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Completed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User out of your private network</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Queued by %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Offline user</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aborted (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aborted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Queued by me</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>remote</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Requesting...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preparing...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uploading...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File not found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File modified</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File already exists</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Protected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deleted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown user</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Destination folder not found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Access denied</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quota overflow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disk full</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Too many files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quota reached for %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quota reached</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paused by me</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paused by %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paused</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KTrafficItemDelegate</name>
    <message>
        <source>Yes</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KTrafficItemModel</name>
    <message>
        <source>Downloads</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uploads</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uploads to private area</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Audio/video preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>State</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Progress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Speed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remaining time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shutdown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>${FULLPRODUCTNAME}</source>
        <translation type="unfinished">${FULLPRODUCTNAME}</translation>
    </message>
    <message>
        <source>If you delete the transfer, you will not be able to resume it.&lt;br&gt;Are you sure that you want to delete &lt;b&gt;%1&lt;/b&gt; ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All transfers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>If you delete those %1 transfers, you will not be able to resume them.&lt;br&gt;Are you sure that you want to delete them ?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KTranslator</name>
    <message>
        <source>system</source>
        <translation>french</translation>
    </message>
    <message>
        <source>System</source>
        <translation>Français</translation>
    </message>
    <message>
        <source>Translator</source>
        <translation>X</translation>
    </message>
    <message>
        <source>en</source>
        <translation>fr</translation>
    </message>
    <message>
        <source>Translated by %1</source>
        <translation>Traduit par %1</translation>
    </message>
    <message>
        <source>Undefined date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>today</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>yesterday</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>monday</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>tuesday</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>wednesday</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>thursday</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>friday</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>saturday</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>sunday</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 days</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MM/dd/yyyy hh:mm AP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MMMM d, yyyy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%2 (%1 years)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>always</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 year</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 years</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 month</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 months</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>and</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>In my network since %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invited in my network since %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User who invites me in his/her network since %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Banned from my network</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Me</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Accepted user</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invited user</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User who invites me</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Banned user</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type of user not found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown user type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You don&apos;t have any invitation to answer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You have 1 invitation waiting to be answered</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You have %1 invitations waiting to be answered</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>B</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>KB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>KB/s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MB/s</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KUser</name>
    <message>
        <source>This surname is already used for another user</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Surname can&apos;t exeed 32 characters.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Following characters are forbidden: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Male</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Female</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KUserAccepted</name>
    <message>
        <source>Available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Busy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Away</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unconnected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connected with my other device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unreachable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnecting...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last connexion %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KUserChat</name>
    <message>
        <source>%1 is not connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is away</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is busy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is writing message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 would like you to recommend to your users to invite her.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 would like you to recommend to your users to invite him.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You have asked %1 to recommend you to her users. Please wait for hher answer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You have asked %1 to recommend you to his users. Please wait for his answer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This user is not connected, therefore you can&apos;t use the recommendation with her.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This user is not connected, therefore you can&apos;t use the recommendation with him.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KUserInviteMe</name>
    <message>
        <source>__LOCALIZED__:INVITEBYEMAIL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>__LOCALIZED__:INVITEBYFACEBOOK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KUserInvited</name>
    <message>
        <source>__LOCALIZED__:INVITEBYEMAIL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>__LOCALIZED__:INVITEBYFACEBOOK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invited on %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KUserMe</name>
    <message>
        <source>Connected</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KUserModel</name>
    <message>
        <source>Your user</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User into your network</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User who have refused you</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User you have invited</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User who invites you</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User you have blocked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last connection</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KUserSet</name>
    <message numerus="yes">
        <source>%n user(s)</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
</context>
<context>
    <name>KUserSetModel</name>
    <message>
        <source>Shared folders from %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Devices</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KViewDelegate</name>
    <message>
        <source>Invalid name</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Name of the category in the profile</name>
    <message>
        <source>Local information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Private information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Public information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disponibility</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hashtags</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Other information</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>${FULLPRODUCTNAME}</source>
        <translation type="unfinished">${FULLPRODUCTNAME}</translation>
    </message>
    <message>
        <source>The invitation you made has been accepted : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The invitation you made has been accepted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>${PRODUCTNAME} Downloads</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search results for &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n connected user(s)</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Download: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, Upload: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnecting...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New private message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New public message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Phone %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Computer %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WAnswerInvitations</name>
    <message>
        <source>Message (Optionnal)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Destination group</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Accept invitations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Accept invitation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Block users</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Block user</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refuse invitations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refuse invitation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Join a message to your answer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sending answers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sending answer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You have reached your user limit. You cannot have any more user.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>At least one user has reached his/her user limit. He/She cannot have any more user.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This user has reached his/her user limit. He/She cannot have any more user.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WAvatar</name>
    <message>
        <source>Drop a picture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot update the avatar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modify my avatar</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WChangePasswd</name>
    <message>
        <source>Current password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirm the new password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modify your password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation type="unfinished">Mot de passe invalide</translation>
    </message>
    <message>
        <source>The password must have between 6 and 16 characters. It can only has latin characters, figures or the following characters: .-*_</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Empty field</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You must fill that field to change your password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The password confirmation is different.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updating password...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The password you precised doesn&apos;t match.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your password has been successfully changed</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WChangeValidationEmail</name>
    <message>
        <source>A new validation email for the username %1 will be send. You will have to read it for validating the new email address.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>If you prefer to contact us...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New email address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Validation email</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter your password and the new email</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updating email address...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Validation email just sent to you. You should receive it soon.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WChat</name>
    <message>
        <source>Force the messages to be sent to offline users</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bell</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete history</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Make me turn</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Report a bug with this chat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chat history</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Making me turn sends a message to %1 asking him/her to tell their contacts to invite you</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Making me turn sends a message to all the connected contacts asking them to tell their contacts to invite you</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Making me turn sends a message to all the contacts of the group &quot;%1&quot; asking them to tell their contacts to invite you</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>for %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Load full history</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bell sent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Explain the error. Your explanation is sent to the developers with the size of this chat&apos;s history; the messages themselves stay on this computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 recommends that I invite you</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid user</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You can&apos;t recommend a user that is not in your network anymore</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recommendation confirmation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to recommend %1 to your contacts ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You are about to send a message to all your connected users to suggest them to invite %1. Once the message is sent, there is no way for you to cancel this operation.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; isn&apos;t in your network.&lt;br&gt;&lt;br&gt;Do you want to invite him ?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WChatOptions</name>
    <message>
        <source>Chat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modify your chat settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All Chats</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Display smileys</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Display custom smileys</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Public Chat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User Private Chat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Play sound when a new message incomes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Play the file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose the alert sound</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blink the window when a new message incomes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show a notification when a new message comes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear public history</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear all user histories</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a file to be played when an incoming public message incomes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a file to be played when an incoming private message incomes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sound Files (*.wav)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WChatShortcut</name>
    <message>
        <source>Shortcuts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type in the shortcut for this picture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Key sequence :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid sequence</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This key sequence is already used. Please use another key sequence.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WChatShortcuts</name>
    <message>
        <source>Add picture...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shortcuts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a shortcut to be inserted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid sequence</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The key sequence is too long.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The key sequence is already used.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pictures (</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose picture for the new shortcut</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>seq001</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>seq%1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WChatTextEdit</name>
    <message>
        <source>Go to the last message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reading history...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Offline</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>modify shortcut...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create new shortcut...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WChatTextInput</name>
    <message>
        <source>Send</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Message</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WChooseSharedFolders</name>
    <message>
        <source>All shared folders</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WCloseNetwork</name>
    <message>
        <source>Disconnection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnecting...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WColorButton</name>
    <message>
        <source>Text color (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text color</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WCountDown</name>
    <message>
        <source>Computer Shutdown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shutdown of the computer planned</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You computer will shutdown in %1 seconds</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WCreateDownloads</name>
    <message>
        <source>Directories request</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Requesting directories...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Creating downloads...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Downloads created</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WCreateUser</name>
    <message>
        <source>If you already have an username, please go to connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send me the important news of ${PRODUCTNAME}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Consult our privacy statement</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose your username</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose your password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirm your password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter your email address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirm email address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User creation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create a new user</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid user</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The user name must have between 6 and 16 characters. It can only has latin characters, figures or the following characters: .-*_</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation type="unfinished">Mot de passe invalide</translation>
    </message>
    <message>
        <source>The password must have between 6 and 16 characters. It can only has latin characters, figures or the following characters: .-*_</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The password and the password confirmation are different.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid email address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The email address must have the following format : &apos;x@y.z&apos; and contain at most 64 characters.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The email and the email confirmation are different.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Creating user...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Congratulations! Your user is now created.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You should received an email in a few minutes.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WDebugDialog</name>
    <message>
        <source>If you have difficulties launching Quillmesh, you can try the following buttons.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Clean up the chat history (%1 ko, %2 files)

</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Reset shared folders (%1 ko, %2 files)
 You will have to reconfigure them later
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Remove downloading files (%1 files)
 All your currently transferring files will be deleted.
 You will have to restart them from the start
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Move reception folder
 Your current reception folder will be backed up
 and an empty one will be used
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>These folders are left alone:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>These folders will be deleted with everything in them:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>These folders will be renamed and kept as a backup:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>These files will be deleted:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>These folders will be renamed and kept as a backup, and an empty folder made in their place:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WEditNotifications</name>
    <message>
        <source>You can be notified for some events from outside of ${PRODUCTNAME}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You will be notified by email</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Events</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notification by email</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User invites you</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You will be notified when a user send you an invitation on ${PRODUCTNAME}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User has accepted your invitation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You will be notified when someone accepts your invitation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You have received an offline message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You will be notified when someone sends you an offline message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send me the important news from ${PRODUCTNAME}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You will be notified of maintenance, discounts and special offers, important news from ${PRODUCTNAME}...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WError</name>
    <message>
        <source>Invalid password</source>
        <translation>Mot de passe invalide</translation>
    </message>
    <message>
        <source>The password is wrong</source>
        <translation>Le mot de passe est incorrect</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Avatar is too large</source>
        <translation>L&apos;avatar est trop grand</translation>
    </message>
    <message>
        <source>Invalid user</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid emails</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid zarve</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No results</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The TCP port is already used by another application</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The servers did not respond</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You need last version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;p style=&apos;font-weight:bold&apos;&gt;The port is closed!&lt;/p&gt;&lt;p&gt;A router, or your firewall is bloking direct connections. To fix this problem, you have two solutions : &lt;/p&gt;&lt;ul&gt;&lt;li&gt;Use the automatic mode.&lt;/li&gt;&lt;li&gt;Configure your internet connection, or add a rule into your firewall.&lt;/li&gt;&lt;/ul&gt;&lt;p&gt;Use the help button for more informations.&lt;/p&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This username doesn&apos;t exist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User suspended</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The address %1 has not been validated.&lt;br&gt;&lt;br&gt;Do you want to change this email address ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User has not email. You must contact us for retrieving password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You cannot create more zarves</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You cannot have more users</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Too much emails</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This name is already used</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This zarve doesn&apos;t exist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No user matches the specified request</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>${FULLPRODUCTNAME}</source>
        <translation type="unfinished">${FULLPRODUCTNAME}</translation>
    </message>
</context>
<context>
    <name>WFolders</name>
    <message>
        <source>Folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filters cannot contains the following caracters: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WGeneralOptions</name>
    <message>
        <source>General</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modify your general settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Launch ${PRODUCTNAME} at startup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Small</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Normal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Large</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Extra large</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use the dark mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>For Quillmesh to take into account your new parameters, you have to quit and relaunch it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Font size</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WGroupBox</name>
    <message>
        <source>Visible to: Nobody</source>
        <translation>Visible par : personne</translation>
    </message>
    <message>
        <source>Visible to: My users</source>
        <translation>Visible par : mes utilisateurs</translation>
    </message>
    <message>
        <source>Visible to: All</source>
        <translation>Visible par : tous</translation>
    </message>
</context>
<context>
    <name>WGroupEdit</name>
    <message>
        <source>category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Category name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invitation pass:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>If you add an invitation pass, you will automatically accept invitations which include this text.&lt;br&gt;&lt;br&gt;For example: If you choose &lt;b&gt;welcome&lt;/b&gt; as the invitation pass, when you&apos;ll receive an invitation with the text &lt;b&gt;welcome&lt;/b&gt;, ${PRODUCTNAME} will automatically accept this invitation and put it in your %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Main</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invitations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Category: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Describe your %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation type="unfinished">Mot de passe invalide</translation>
    </message>
    <message>
        <source>Creating category...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updating category...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WGroupList</name>
    <message>
        <source>All groups</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(My devices)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WGroupProfile</name>
    <message>
        <source>Private information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Creation date:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User number:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Has password:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shared folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yes</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WInviteUser</name>
    <message>
        <source>User invitation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invite</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WInviteUserEmail</name>
    <message>
        <source>Enter your friends&apos; email addresses (20 adresses maximum, separate each one with a comma), and an optional message.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your friends&apos; email addresses:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Message (Optionnal):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Localized email text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>her</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>him</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Message from ${FROM}: ${MESSAGE}&lt;br&gt;&lt;br&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Subject: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>${FROM} invites you to check out ${PRODUCTNAME}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>email</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sending invitation...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sending invitations...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invitation sent.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WInviteUserName</name>
    <message>
        <source>Enter the name of your friend</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only search users connected during the last 7 days</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only search users using your theme: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only search users with the same software language: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A user name or a #hashtag:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Searching %1...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Searching users...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WInviteUserUsers</name>
    <message>
        <source>Select users you want to invite</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select all</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search more users</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Username</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Country</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hashtags</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Category:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Message (Optionnal):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 users found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Result restricted to the first %1th users found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This user is already in your contacts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You have already invited this user</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This user has already invited you</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Searching more users...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sending invitations...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sending invitation...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invitations sent. Answers will generate notifications.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invitation have not been sent. Maybe because user has already invited you.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 has accepted your invitation.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invitation sent. Answer will generate notification.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WInviteUserWelcome</name>
    <message>
        <source>Invitation type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send an invitation to a friend who already uses ${PRODUCTNAME}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find a person by it&apos;s ${PRODUCTNAME} username</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search ${PRODUCTNAME} users by hashtag</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find people that share your interests</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send an invitation by email</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(He/she will receive an email with instructions on how to download ${PRODUCTNAME})</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WItemDetails</name>
    <message>
        <source>Details</source>
        <translation type="unfinished">Détails</translation>
    </message>
    <message>
        <source>Total size:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shutdown computer when completed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>State:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Speed:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remaining time:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Description:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hashtags:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Message:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dimensions:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last modified:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Location:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Access:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quota:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Groups:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 users selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 elements selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 users</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 elements</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 user</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 element</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No users</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0 elements</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WLabelMovie</name>
    <message>
        <source>Reset thumbnail to default</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Images (%1)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WLineEdit</name>
    <message>
        <source>Search</source>
        <translation>Rechercher</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Effacer</translation>
    </message>
</context>
<context>
    <name>WLinkEdit</name>
    <message>
        <source>Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter link address and text to display</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WNav</name>
    <message>
        <source>Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Forward</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WNetworkOptions</name>
    <message>
        <source>Network</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modify your network configuration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You are actually connected on the VPN server #%1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The port %1 is closed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Most of the connections will have to be relayed through the VPN.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The port %1 is opened.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Most of the connections will be in direct.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Configure the way you want Quillmesh to connect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Always check that the port is opened</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Direct connection is available through open port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default port: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Manual port: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Manual port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid port number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The port number must be between %1 and %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WNetworkUsers</name>
    <message>
        <source>My Network</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Contacts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create group</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add user</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Display</source>
        <translation type="unfinished">Affichage</translation>
    </message>
    <message>
        <source>Search user</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Display unconnected users</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Display invited users</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Display banned users</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Group unconnected users</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sort by name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sort by last connexion date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sort by invitation date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sort by status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User name format</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Surname</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Surname (user name)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WNetworkView</name>
    <message>
        <source>Move user into group</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy user into group</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WNetworkWindow</name>
    <message>
        <source>My Network</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>${FULLPRODUCTNAME}</source>
        <translation type="unfinished">${FULLPRODUCTNAME}</translation>
    </message>
    <message>
        <source>Shares</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a new folder to share</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transfers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>View and manage your current transferts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Customize your own profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search</source>
        <translation type="unfinished">Rechercher</translation>
    </message>
    <message>
        <source>Search files into all your contacts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invite</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invite new user to join you</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Contact us</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ask for support from ${PRODUCTNAME}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About ${PRODUCTNAME}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Menu</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WNews</name>
    <message>
        <source>News</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not available</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WObjectPage</name>
    <message>
        <source>Home</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Users</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transfers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chat</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WObjectProfile</name>
    <message>
        <source>Profile</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WOpenNetwork</name>
    <message>
        <source>Connection</source>
        <translation>Connexion</translation>
    </message>
    <message>
        <source>Enter your username and password</source>
        <translation>Saisissez votre nom d&apos;utilisateur et votre mot de passe</translation>
    </message>
    <message>
        <source>&lt;span style=&apos;font-weight:bold&apos;&gt;Username&lt;/span&gt;</source>
        <translation>&lt;span style=&apos;font-weight:bold&apos;&gt;Nom d&apos;utilisateur&lt;/span&gt;</translation>
    </message>
    <message>
        <source>&lt;span style=&apos;font-weight:bold&apos;&gt;Password&lt;/span&gt;</source>
        <translation>&lt;span style=&apos;font-weight:bold&apos;&gt;Mot de passe&lt;/span&gt;</translation>
    </message>
    <message>
        <source>Create new user...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retrieve password...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save password</source>
        <translation type="unfinished">Enregistrer le mot de passe</translation>
    </message>
    <message>
        <source>If you use ${PRODUCTNAME} for the first time, you have to create a user.&lt;br&gt;&lt;br&gt;Do you want to create a user ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>First run</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancelling...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reading shared folders...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnecting...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>https://%1/fr/recuperation-identifiant?nopw</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version %1.%2%3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 edition</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WOptionContainer</name>
    <message>
        <source>Options</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WOverwrite</name>
    <message>
        <source>Apply this choice for the next conflicts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do you want to overwrite this element</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>by this one ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel all</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Overwrite confirmation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The download folder already contains this element</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WPageTitle</name>
    <message>
        <source> (Deleted)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WProfile</name>
    <message>
        <source>Please select a user</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WProgressTraffics</name>
    <message>
        <source>Pause</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pausing transfers...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resume</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resuming transfers...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deletion</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deleting transfers...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WQuestion</name>
    <message>
        <source>Are you sure ?</source>
        <translation>Êtes-vous sûr ?</translation>
    </message>
    <message>
        <source>Please confirm</source>
        <translation>Veuillez confirmer</translation>
    </message>
</context>
<context>
    <name>WRating</name>
    <message>
        <source>Rating</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of %2 stars</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WRenameDevice</name>
    <message>
        <source>Public name for your device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This name will be visible by all your contacts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename your device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid device name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device name must have between 4 and 25 characters. It can only has latin characters, figures or the following characters: .-*_</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WRequestPassword</name>
    <message>
        <source>Authentification</source>
        <translation>Authentification</translation>
    </message>
    <message>
        <source>Enter password</source>
        <translation>Saisissez le mot de passe</translation>
    </message>
    <message>
        <source>%1 is protected by password. You must know it.</source>
        <translation>%1 est protégé par un mot de passe. Vous devez le connaître.</translation>
    </message>
    <message>
        <source>The password you have entered for %1 is wrong. Please fix it.</source>
        <translation>Le mot de passe saisi pour %1 est incorrect. Veuillez le corriger.</translation>
    </message>
    <message>
        <source>Save password</source>
        <translation>Enregistrer le mot de passe</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Mot de passe :</translation>
    </message>
</context>
<context>
    <name>WSearch</name>
    <message>
        <source>Tous</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Films</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Images</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Musique</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Include only new elements</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search</source>
        <translation type="unfinished">Rechercher</translation>
    </message>
</context>
<context>
    <name>WSharedCustomize</name>
    <message>
        <source>You can customize appearance of these elements:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You can customize appearance of this element:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Rating:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Hashtags:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Comments:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Thumbnail edition is only possible for one element</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drop thumbnail or click here</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WSharedFolderEdit</name>
    <message>
        <source>General</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Customize</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Access</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>By default, all groups can access your shared folder.&lt;br&gt;You can specify wich group have access:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Groups that can access the folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Groups</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit preferences about this shared folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose a &amp;name for this shared folder:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning about the risks of inadvertent sharing of personnal or sensitive data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose subfolders:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enable recursive sharing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You can exclude some subfolders if you want:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Subfolders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose what users can do into this shared folder:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Contents only visible</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Users can download files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Users can download and upload files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Users have full control</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning about the potential for harm, as a user&apos;s files could be altered to contain malicious code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>If users can write into this shared folder, you can limit size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Limit write size:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write size limit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You can protect this shared folder with a password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose path for the new shared folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>${FULLPRODUCTNAME}</source>
        <translation type="unfinished">${FULLPRODUCTNAME}</translation>
    </message>
    <message>
        <source>Drives are not allowed as shared folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This system folder is not allowed as shared folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This folder is often used to store personnal or sensible data.&lt;br&gt;Are you sure you want to share it ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>My shared folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Source:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shared folder:%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The source path does not exist. Users will not see this folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Calculating...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Total size:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 files for %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The name cannot contain these characters: /\:*?&quot;&lt;&gt;|</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation type="unfinished">Mot de passe invalide</translation>
    </message>
    <message>
        <source>The password of this shared folder could not be read. Type it again, or a new one.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reading shared folder...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shared folder read</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WSharedItemEdit</name>
    <message>
        <source>Customization</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Customize appearance of this element</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Customize appearance of these elements</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WSmileyButton</name>
    <message>
        <source>Emotes</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WSmileyMenu</name>
    <message>
        <source>Modify shortcuts...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WStatusBar</name>
    <message>
        <source>Presence</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No user connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 connected user</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 connected users</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection retry scheduled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unread message(s)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WTextInput</name>
    <message>
        <source>Add link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add link (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bold (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Italic (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Underline (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WTrafficOptions</name>
    <message>
        <source>Uploads</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Total maximum: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Maximum per user: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Limit upload speed: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Upload speed limit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>KB/s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do not limit while I&apos;m idle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Downloads</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Max</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download Folder: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose the download folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pre-allocate all files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sound alert when every download ends</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Traffic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modify your traffic settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose a directory where files are downloaded</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WTraffics</name>
    <message>
        <source>Display all transfers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Display only in progress or completed transfers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Display only in progress, queued or completed transfers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Display</source>
        <translation type="unfinished">Affichage</translation>
    </message>
    <message>
        <source>Delete completed transfers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sort by</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ascending order</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Descending order</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WUserDetails</name>
    <message>
        <source>Private</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Public</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hashtags</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>My profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modify your information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading profile...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No directory listing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You cannot be invited unless another user specifically know your username.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change password...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a picture...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Avatar:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Country:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Male</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Female</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gender:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MM/dd/yyyy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Birthday:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Description:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updating profile...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WUserProfile</name>
    <message>
        <source>Surname:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notes:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting for validation:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your email is not validated.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resend a validation link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Description:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User since:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Country:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gender:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Age:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last connection:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Number of contacts:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Maximum number of contacts:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This the profile of a refused user, therefore the displayed information may not be complete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This is the profile of a user who refused your invitation joining you the following message:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This the profile of an invited user, therefore the displayed information may not be complete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This is the profile of an invited user whom you joined the following message:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This the profile of a user who invites you</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This the profile of a user who invites you, joining you the following message:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This the profile of a banned user, therefore the displayed information may not be complete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading profile...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An error occurred during profile loading</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 days</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No validated address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your account is not visible to all users. You cannot be invited unless another user specifically know your username.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This user has reached his contacts limits</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Validation email sent.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WUserTags</name>
    <message>
        <source>Invalid tag. No space or special character allowed.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WUsers</name>
    <message>
        <source>Users</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show unconnected users</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show invited users</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WView</name>
    <message>
        <source>Display</source>
        <translation>Affichage</translation>
    </message>
    <message>
        <source>Large icons</source>
        <translation>Grandes icônes</translation>
    </message>
    <message>
        <source>Small icons</source>
        <translation>Petites icônes</translation>
    </message>
    <message>
        <source>List</source>
        <translation>Liste</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Détails</translation>
    </message>
    <message>
        <source>Sort by</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ascending order</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Descending order</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 users</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WWindowTitle</name>
    <message>
        <source>Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Contact us</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ask for support from ${PRODUCTNAME}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About ${PRODUCTNAME}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version %1.%2%3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 edition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copyright %1 the ${PRODUCTNAME} developers. All rights reserved.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WWizard</name>
    <message>
        <source>&lt; &amp;Back</source>
        <translation>&lt; &amp;Précédent</translation>
    </message>
    <message>
        <source>&amp;Next &gt;</source>
        <translation>&amp;Suivant &gt;</translation>
    </message>
    <message>
        <source>&amp;Finish</source>
        <translation>&amp;Terminer</translation>
    </message>
    <message>
        <source>Please wait</source>
        <translation>Veuillez patienter</translation>
    </message>
</context>
<context>
    <name>tagEditor</name>
    <message>
        <source>Remove selected tag</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add a tag</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Maximum number of tags reached (30)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
